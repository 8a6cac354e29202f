// A container's table as the expression compiler sees it, with its fields
// named by their long names: the key expressions of such a table's indexes
// are written with them (contact_type_id for the descriptor's CONTACT_TY).
// Descriptor names still work; everything else is the table's own.
#pragma once

#include "dbf/container/container_name_map.h"
#include "dbf/expr/table_field_access.h"

namespace varkelo {

class TLongNameFieldAccess : public TTableFieldAccess {
 public:
  // The table must outlive this view.
  TLongNameFieldAccess(const TTableFieldAccess& table, TContainerNameMap names);

  const TDbfFieldDef* GetFieldInfo(std::string_view name) const override;
  // The long name of a descriptor name; the name itself when it has none.
  std::string LongName(std::string_view descriptorName) const {
    return FNames.LongName(descriptorName);
  }
  bool GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                           std::span<const std::uint8_t> record, void* dest,
                           bool nativeFormat) const override;
  int UseCodePage() const override { return FTable.UseCodePage(); }
  std::uint8_t FileLangId() const override { return FTable.FileLangId(); }
  std::int32_t RecordLength() const override { return FTable.RecordLength(); }

 private:
  const TTableFieldAccess& FTable;
  TContainerNameMap FNames;
};

}  // namespace varkelo
