// Field lookup by long name over a table's own field access.
#include "dbf/container/long_name_field_access.h"

#include <utility>

namespace varkelo {

// Only a reference to the table is kept, while the name map is moved in and owned.
TLongNameFieldAccess::TLongNameFieldAccess(const TTableFieldAccess& table, TContainerNameMap names)
    : FTable(table), FNames(std::move(names)) {}

const TDbfFieldDef* TLongNameFieldAccess::GetFieldInfo(std::string_view name) const {
  // A name the map cannot turn into a descriptor name gives nullptr without asking the table.
  const std::optional<std::string> descriptor = FNames.DescriptorName(name);
  return descriptor ? FTable.GetFieldInfo(*descriptor) : nullptr;
}

bool TLongNameFieldAccess::GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                                               std::span<const std::uint8_t> record, void* dest,
                                               bool nativeFormat) const {
  // The definition comes from the table itself, so decoding is passed on unchanged.
  return FTable.GetFieldDataFromDef(def, kind, record, dest, nativeFormat);
}

}  // namespace varkelo
