// The destination script: the width each field's column declares, and the
// script's lines from the family table.
#include "transfer/schema/destination_script.h"

#include <algorithm>

#include "data/kinds/field_kind_traits.h"
#include "sql/families/column_naming.h"
#include "sql/families/column_types.h"
#include "sql/families/family_registry.h"
#include "sql/families/table_script.h"

namespace varkelo {

namespace {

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
      if (field.Size > 0) return field.Size;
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

// The width the family declares for the field, where it knows one.
std::optional<std::int32_t> DeclaredWidth(const TServerFamily& family, const TSourceField& field,
                                          const TFormatSettings& settings) {
  if (family.ColumnTypes().DeclaredWidth == dwTextForm) return TextFormWidth(field, settings);
  return field.Size > 0 ? std::optional(field.Size) : std::nullopt;
}

}  // namespace

std::string DestinationColumnType(const TServerFamily& family, const TSourceField& field,
                                  const TFormatSettings& settings, TColumnTyping typing) {
  if (typing == ctTyped && field.Digits) return DigitsColumnType(family, *field.Digits);
  return ColumnType(family, field.DataType, typing, DeclaredWidth(family, field, settings));
}

std::optional<std::vector<std::string>> BuildDestinationScript(
    std::string_view serverKind, std::string_view table, const std::vector<TSourceField>& fields,
    const TFormatSettings& settings, TColumnTyping typing, TPrimaryKeyTiming timing,
    bool deletedColumn) {
  const TServerFamily* family = ServerFamilyOf(serverKind);
  if (family == nullptr) return std::nullopt;
  std::vector<std::string> columns;
  columns.reserve(fields.size());
  for (const auto& field : fields)
    columns.push_back(ColumnName(*family, field.Name) + " " +
                      DestinationColumnType(*family, field, settings, typing));
  if (deletedColumn)
    columns.push_back(ColumnName(*family, kDeletedColumn) + " " +
                      ColumnType(*family, ftBoolean, ctTyped, std::nullopt));
  return CreateTableScript(*family, table, columns, timing);
}

}  // namespace varkelo
