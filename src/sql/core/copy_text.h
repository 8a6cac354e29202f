// PostgreSQL's COPY text format, which the bulk load streams: a row is its
// fields separated by tabs and ended by a line feed, \N is NULL, and a
// backslash, tab, line feed or carriage return in a value goes as a
// backslash escape. The format cannot carry a zero byte. Rows are built here
// by whoever has the values, and sent whole (TSqlCopyIn::AddRows).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

inline constexpr std::string_view kCopyNull = "\\N";

// Appends the value as a field; false, and nothing appended, when it holds a
// zero byte.
bool AppendCopyField(std::string& out, std::string_view value);

// Printable ASCII without a backslash: bytes a field carries as they are.
bool IsPlainCopyText(std::string_view bytes);

// Bytes as a field of their hex text (sql_literal.h's HexBytesText, its
// backslash escaped: "\\x0aff").
void AppendCopyHexBytes(std::string& out, std::string_view bytes);

// A field that is not \N, unescaped into `value`; false when it is none of
// this format. The server also writes backspace, form feed and vertical tab
// as escapes.
bool UnescapeCopyField(std::string_view field, std::string& value);

// The values of a row, unescaped: none for \N. False when the row is no row
// of this format (an unknown escape, a lone backslash at the end).
bool SplitCopyRow(std::string_view row, std::vector<std::optional<std::string>>& values);

}  // namespace varkelo
