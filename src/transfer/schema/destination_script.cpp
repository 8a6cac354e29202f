#include "transfer/schema/destination_script.h"

#include <algorithm>

#include "data/kinds/field_kind_traits.h"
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
  const TFieldKindTraits& traits = FieldKindTraits(field.DataType);
  switch (traits.WidthRule) {
    case twFieldSize:
      if (field.Size > 0 && field.Size <= kMsSqlVarcharLimit) return field.Size;
      return std::nullopt;
    case twFixed:
      return traits.FixedWidth;
    case twShortDate:
      return FormatWidth(settings.ShortDateFormat.size());
    case twLongTime:
      return FormatWidth(settings.LongTimeFormat.size());
    case twDateAndTime:
      return FormatWidth(settings.ShortDateFormat.size() + 1 + settings.LongTimeFormat.size());
    case twUnbounded:
      break;
  }
  return std::nullopt;
}

// The column type of a field: "#" in the table's type is its width, or the
// dialect's unbounded text where the width is not known.
std::string ColumnType(TSqlDialect dialect, const TSourceField& field,
                       const TFormatSettings& settings, TColumnTyping typing) {
  const TFieldKindTraits& traits = FieldKindTraits(field.DataType);
  const TDestinationColumns& columns = typing == ctTyped ? traits.Typed : traits.Plain;
  const std::string_view type = dialect == sdPostgreSql ? columns.PostgreSql : columns.MsSql;
  const std::size_t mark = type.find('#');
  if (mark == std::string_view::npos) return std::string(type);
  // PostgreSQL declares only character fields with their length.
  const std::optional<std::int32_t> width =
      dialect == sdPostgreSql ? (field.Size > 0 ? std::optional(field.Size) : std::nullopt)
                              : TextFormWidth(field, settings);
  if (!width) return dialect == sdPostgreSql ? "text" : "varchar(max)";
  return std::string(type.substr(0, mark)) + std::to_string(*width) +
         std::string(type.substr(mark + 1));
}

}  // namespace

std::optional<std::vector<std::string>> BuildDestinationScript(
    std::string_view serverKind, std::string_view table, const std::vector<TSourceField>& fields,
    const TFormatSettings& settings, TColumnTyping typing) {
  const auto dialect = DialectOfProtocol(serverKind);
  if (!dialect) return std::nullopt;
  std::vector<std::string> lines;
  const std::string create = "CREATE TABLE " + std::string(table) + " (";
  if (*dialect == sdPostgreSql) {
    lines = {"-- POSTGRESQL", create, "idkey serial primary key,"};
    for (const auto& field : fields)
      lines.push_back(ColumnName(sdPostgreSql, field.Name) + " " +
                      ColumnType(sdPostgreSql, field, settings, typing) + ",");
    lines.back().pop_back();
    lines.emplace_back(")");
  } else {
    lines = {"-- MSSQL", create, "idkey int IDENTITY(1,1),"};
    for (const auto& field : fields)
      lines.push_back(ColumnName(sdMsSql, field.Name) + " " +
                      ColumnType(sdMsSql, field, settings, typing) + ",");
    lines.emplace_back("PRIMARY KEY (idkey)");
    lines.emplace_back(")");
  }
  return lines;
}

}  // namespace varkelo
