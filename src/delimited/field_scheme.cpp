#include "delimited/field_scheme.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "base/exceptions.h"
#include "delimited/delimited_line.h"
#include "delimited/text_lines.h"

namespace varkelo {
namespace {

// A decimal whole number, optionally signed; anything else has no value.
std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  text = TrimText(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
    value = INT64_MAX;  // only too many digits can fail here
  }
  return negative ? -value : value;
}

uint16_t EntrySize(std::string_view sizeText, uint16_t defaultSize) {
  const std::optional<int64_t> size = ParseWholeNumber(sizeText);
  if (!size || *size < 0) return defaultSize;
  return static_cast<uint16_t>(std::min<int64_t>(*size, kMaxFieldSize));
}

}  // namespace

uint16_t DefaultFieldSize(size_t longestLine) {
  if (longestLine == 0) return kDefaultRecordLength;
  return static_cast<uint16_t>(std::min<size_t>(longestLine, kMaxFieldSize));
}

TFieldScheme FieldsFromEntries(const std::vector<std::string>& schema, uint16_t defaultSize) {
  std::vector<std::string> entries;
  for (const std::string& entry : schema) {
    if (!TrimText(entry).empty()) entries.push_back(entry);
  }
  if (schema.empty()) entries.emplace_back("Line");

  TFieldScheme scheme;
  int64_t recordSize = 0;
  for (const std::string& entry : entries) {
    const size_t equals = entry.find('=');
    const std::string_view text = entry;
    TFieldSpec field;
    field.Name = TrimText(text.substr(0, equals));
    field.Size =
        equals == std::string::npos ? defaultSize : EntrySize(text.substr(equals + 1), defaultSize);
    if (field.Name.empty()) throw EDatabaseError("Field needs a name");
    recordSize += field.Size;
    scheme.Fields.push_back(std::move(field));
  }
  scheme.RecordSize = scheme.Fields.empty() ? kDefaultRecordLength : recordSize;
  return scheme;
}

TSchemeDerivation DeriveDelimitedScheme(const TStoreSummary& store,
                                        std::vector<std::string>& schema, bool& firstLineAsSchema,
                                        char delimiter) {
  TSchemeDerivation result;
  size_t longestLine = store.LongestLine;
  if (!store.FirstLine && firstLineAsSchema && !schema.empty()) {
    result.NewSchemaLine = WriteSchemaLine(schema, delimiter);
    longestLine = std::max(longestLine, result.NewSchemaLine->size());
  } else if (!store.FirstLine || TrimText(*store.FirstLine).empty()) {
    firstLineAsSchema = false;
  } else if (schema.empty() || firstLineAsSchema) {
    std::vector<std::string> names = ReadSchemaNames(*store.FirstLine, delimiter);
    if (!firstLineAsSchema) {
      for (size_t i = 0; i < names.size(); ++i) names[i] = "Field" + std::to_string(i + 1);
    }
    schema = std::move(names);
  }
  result.Scheme = FieldsFromEntries(schema, DefaultFieldSize(longestLine));
  return result;
}

}  // namespace varkelo
