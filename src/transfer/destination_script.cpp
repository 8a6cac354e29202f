#include "transfer/destination_script.h"

#include <algorithm>

#include "sql/sql_dialect.h"

namespace varkelo {

namespace {

// The widest varchar SQL Server declares with a length.
constexpr std::int32_t kMsSqlVarcharLimit = 8000;
constexpr std::size_t kWidestFormatToken = 3;  // "d" gives up to 2 characters, "z" up to 3

std::int32_t FormatWidth(std::size_t formatLength) {
  return static_cast<std::int32_t>(std::max<std::size_t>(formatLength * kWidestFormatToken, 10));
}

// The longest text form of a kind whose forms are bounded; none for the rest.
std::optional<std::int32_t> TextFormWidth(const TSourceField& field,
                                          const TFormatSettings& settings) {
  switch (field.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftBytes:
    case ftVarBytes:
      if (field.Size > 0 && field.Size <= kMsSqlVarcharLimit) return field.Size;
      return std::nullopt;
    case ftSmallint:
      return 6;  // -32768
    case ftWord:
      return 5;
    case ftInteger:
    case ftAutoInc:
      return 11;  // -2147483648
    case ftLargeint:
      return 20;  // -9223372036854775808
    case ftBoolean:
      return 5;  // False
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return 24;  // -1,23456789012345E-308 and -922337203685477,5808 with room
    case ftDate:
      return FormatWidth(settings.ShortDateFormat.size());
    case ftTime:
      return FormatWidth(settings.LongTimeFormat.size());
    case ftDateTime:
      return FormatWidth(settings.ShortDateFormat.size() + 1 + settings.LongTimeFormat.size());
    default:
      return std::nullopt;
  }
}

std::string PostgreSqlColumn(const TSourceField& field) {
  if (field.DataType == ftString && field.Size > 0)
    return " varchar(" + std::to_string(field.Size) + "),";
  if (field.DataType == ftInteger) return " int,";
  return " text,";
}

std::string MsSqlColumn(const TSourceField& field, const TFormatSettings& settings) {
  const auto width = TextFormWidth(field, settings);
  return " varchar(" + (width ? std::to_string(*width) : std::string("max")) + "),";
}

}  // namespace

std::optional<std::vector<std::string>> BuildDestinationScript(
    std::string_view serverKind, std::string_view table, const std::vector<TSourceField>& fields,
    const TFormatSettings& settings) {
  const auto dialect = DialectOfProtocol(serverKind);
  if (!dialect) return std::nullopt;
  std::vector<std::string> lines;
  const std::string create = "CREATE TABLE " + std::string(table) + " (";
  if (*dialect == sdPostgreSql) {
    lines = {"-- POSTGRESQL", create, "idkey serial primary key,"};
    for (const auto& field : fields) lines.push_back(field.Name + PostgreSqlColumn(field));
    lines.back().pop_back();
    lines.emplace_back(")");
  } else {
    lines = {"-- MSSQL", create, "idkey int IDENTITY(1,1),"};
    for (const auto& field : fields) lines.push_back(field.Name + MsSqlColumn(field, settings));
    lines.emplace_back("PRIMARY KEY (idkey)");
    lines.emplace_back(")");
  }
  return lines;
}

}  // namespace varkelo
