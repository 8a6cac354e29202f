// Finding a field named in a key or FOR clause.
#include "transfer/schema/key_field_lookup.h"

#include "base/ascii_case.h"

namespace varkelo {

std::string KeyColumnName(const TSourceTable& source, int field,
                          const std::vector<std::string>& columnNames) {
  const auto at = static_cast<std::size_t>(field);
  return at < columnNames.size() ? columnNames[at] : source.FieldDefs()[field].Name();
}

std::optional<int> KeyField(const TSourceTable& source, std::string_view name,
                            const std::vector<std::string>& columnNames) {
  const int count = source.FieldDefs().Count();
  for (int i = 0; i < count; ++i)
    if (EqualIgnoringAsciiCase(KeyColumnName(source, i, columnNames), name)) return i;
  for (int i = 0; i < count; ++i)
    if (EqualIgnoringAsciiCase(source.FieldDefs()[i].Name(), name)) return i;
  return std::nullopt;
}

}  // namespace varkelo
