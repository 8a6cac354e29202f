// The field list of a delimited table: derived at every open from the table's
// `Schema` entries (name or name=size) and, when asked, from its first line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

// Default field size and record size when nothing gives one.
constexpr uint16_t kDefaultRecordLength = 250;
// Field sizes are 16-bit.
constexpr uint16_t kMaxFieldSize = 65535;

struct TFieldSpec {
  std::string Name;
  uint16_t Size = 0;
};

struct TFieldScheme {
  std::vector<TFieldSpec> Fields;
  // The sum of the field sizes (kDefaultRecordLength without fields); 64-bit so
  // that an absurd total can be seen and refused by the caller.
  int64_t RecordSize = kDefaultRecordLength;
};

// The size of a field that names none: the longest line, clamped to 16 bits;
// kDefaultRecordLength when there is no line or every line is empty.
uint16_t DefaultFieldSize(size_t longestLine);

// One field per entry that is not blank; "Line" stands in for an empty list.
// Raises EDatabaseError "Field needs a name" for an entry with a blank name.
TFieldScheme FieldsFromEntries(const std::vector<std::string>& schema, uint16_t defaultSize);

// What the lines of a delimited table say about its fields.
struct TStoreSummary {
  // The first line, when there is one.
  std::optional<std::string_view> FirstLine;
  size_t LongestLine = 0;
};

struct TSchemeDerivation {
  // A first line built from `Schema` for a table without lines; it goes in front.
  std::optional<std::string> NewSchemaLine;
  TFieldScheme Scheme;
};

// Derives the field list of a delimited table. `schema` is refilled from the
// first line when it is empty or `firstLineAsSchema` is on; `firstLineAsSchema`
// is switched off when there is no usable first line.
TSchemeDerivation DeriveDelimitedScheme(const TStoreSummary& store,
                                        std::vector<std::string>& schema, bool& firstLineAsSchema,
                                        char delimiter);

}  // namespace varkelo
