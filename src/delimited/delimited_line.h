// One line of a delimited file and the fixed-width record image it stands for:
// values separated by a delimiter, optionally enclosed in double quotes, each
// value left-aligned in a slot as wide as its field and padded with spaces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

constexpr char kQuoteChar = '"';

struct TLineFormat {
  char Delimiter = ',';
  // On: values may keep line breaks and are quoted for them; off: breaks are dropped.
  bool MultiLine = false;
};

// The record image of a stored line: every slot filled from the line's values in
// order, missing values left as spaces, values beyond the last field ignored.
std::string DelimitedStoreToBuf(std::string_view line, std::span<const uint16_t> fieldSizes,
                                const TLineFormat& format);

// The stored line of a record image: trimmed values, quoted when they hold the
// delimiter, a quote or (multi-line) a line break, without trailing delimiters.
std::string DelimitedBufToStore(std::string_view image, std::span<const uint16_t> fieldSizes,
                                const TLineFormat& format);

// The field names a first line announces, one entry per value; a quoted name
// ends at the first quote after the opening one.
std::vector<std::string> ReadSchemaNames(std::string_view line, char delimiter);

// The first line a schema list is written as.
std::string WriteSchemaLine(const std::vector<std::string>& entries, char delimiter);

}  // namespace varkelo
