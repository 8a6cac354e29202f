// Column types from a family's column table.
#include "sql/families/column_types.h"

#include <algorithm>

namespace varkelo {

namespace {

std::string ReplaceMark(std::string_view pattern, std::string_view value) {
  const std::size_t mark = pattern.find('#');
  if (mark == std::string_view::npos) return std::string(pattern);
  return std::string(pattern.substr(0, mark)) + std::string(value) +
         std::string(pattern.substr(mark + 1));
}

std::string_view KindType(const TColumnTypes& types, TFieldType kind, TColumnTyping typing) {
  const TKindColumns& columns = types.Kinds[kind < types.Kinds.size() ? kind : ftUnknown];
  return typing == ctTyped ? columns.Typed : columns.Plain;
}

}  // namespace

std::string ColumnType(const TServerFamily& family, TFieldType kind, TColumnTyping typing,
                       std::optional<std::int32_t> width) {
  const TColumnTypes& types = family.ColumnTypes();
  const std::string_view type = KindType(types, kind, typing);
  if (type.find('#') == std::string_view::npos) return std::string(type);
  if (!width || *width > types.WidestDeclaredWidth) return std::string(types.UnboundedText);
  return ReplaceMark(type, std::to_string(*width));
}

std::string DigitsColumnType(const TServerFamily& family, const TDecimalDigits& digits) {
  constexpr std::int32_t kIntegerDigits = 9;
  constexpr std::int32_t kLargeIntegerDigits = 18;
  const TColumnTypes& types = family.ColumnTypes();
  if (!digits.Exact) return std::string(types.Kinds[ftFloat].Typed);
  if (digits.Scale <= 0 && digits.Width <= kIntegerDigits)
    return std::string(types.Kinds[ftInteger].Typed);
  if (digits.Scale <= 0 && digits.Width <= kLargeIntegerDigits)
    return std::string(types.Kinds[ftLargeint].Typed);
  const std::int32_t precision = std::clamp(digits.Width, 1, types.WidestExactDecimal);
  const std::int32_t scale = std::clamp(digits.Scale, 0, precision);
  return ReplaceMark(types.ExactDecimal,
                     scale > 0 ? std::to_string(precision) + "," + std::to_string(scale)
                               : std::to_string(precision));
}

bool ColumnHoldsNumbers(const TServerFamily& family, TFieldType kind, TColumnTyping typing) {
  const TColumnTypes& types = family.ColumnTypes();
  const std::string_view type = KindType(types, kind, typing);
  return std::find(types.NumberTypes.begin(), types.NumberTypes.end(), type) !=
         types.NumberTypes.end();
}

}  // namespace varkelo
