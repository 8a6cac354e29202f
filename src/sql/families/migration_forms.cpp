// Reading a column back in the form it was sent.
#include "sql/families/migration_forms.h"

namespace varkelo {

namespace {

// Whether a column type as a script declares it ("numeric(10,2)") is of the
// column table's type (its "#" standing for the width, or precision and scale).
bool DeclaresType(std::string_view type, std::string_view declared) {
  const std::size_t mark = type.find('#');
  if (mark == std::string_view::npos) return type == declared;
  const std::string_view before = type.substr(0, mark);
  const std::string_view after = type.substr(mark + 1);
  if (declared.size() <= before.size() + after.size() || !declared.starts_with(before) ||
      !declared.ends_with(after))
    return false;
  const std::string_view width =
      declared.substr(before.size(), declared.size() - before.size() - after.size());
  return width.find_first_not_of("0123456789,") == std::string_view::npos;
}

}  // namespace

std::optional<TColumnReading> ColumnReading(const TServerFamily& family,
                                            std::string_view columnType, std::string_view column) {
  if (family.Migration() == nullptr) return std::nullopt;
  for (const TColumnText& text : family.Migration()->ColumnTexts()) {
    if (!DeclaresType(text.ColumnType, columnType)) continue;
    std::string expression;
    std::string_view rest = text.Expression;
    for (std::size_t mark = rest.find('#'); mark != std::string_view::npos; mark = rest.find('#')) {
      expression.append(rest.substr(0, mark)).append(column);
      rest.remove_prefix(mark + 1);
    }
    return TColumnReading{expression.append(rest), text.Spellings};
  }
  return std::nullopt;
}

}  // namespace varkelo
