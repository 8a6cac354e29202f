// What the expression compiler and the index files see of a table: its field
// definitions by name, a field decoded from a record image, the code page and
// language driver of its text, and the length of a record. The table file
// implements it, so neither has to know the table file itself.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "data/kinds/field_type.h"

namespace varkelo {

class TDbfFieldDef;

class TTableFieldAccess {
 public:
  virtual ~TTableFieldAccess() = default;
  // The first definition of that name, compared after ANSI upper-casing;
  // nullptr when none.
  virtual const TDbfFieldDef* GetFieldInfo(std::string_view name) const = 0;
  virtual bool GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                                   std::span<const std::uint8_t> record, void* dest,
                                   bool nativeFormat) const = 0;
  // The code page the table's text is read in.
  virtual int UseCodePage() const = 0;
  // The language driver id the table declares.
  virtual std::uint8_t FileLangId() const = 0;
  // Bytes of a record image: keys of unknown length are measured on a blank one.
  virtual std::int32_t RecordLength() const = 0;

 protected:
  TTableFieldAccess() = default;
  TTableFieldAccess(const TTableFieldAccess&) = default;
  TTableFieldAccess& operator=(const TTableFieldAccess&) = default;
};

}  // namespace varkelo
