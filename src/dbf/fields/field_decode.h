// Reading one field of a record image: whether it has a value and, given a
// destination, the value in the layout the data-access framework expects for
// the requested kind (see TFieldValueRequest). Never throws; a field that
// does not lie inside the record has no value.
#pragma once

#include <cstdint>
#include <span>

#include "data/kinds/field_type.h"
#include "dbf/fields/field_def.h"
#include "dbf/fields/field_type_traits.h"

namespace varkelo {

// The table-wide facts decoding needs besides the definition.
struct TRecordDecodeContext {
  // The _NULLFLAGS field of a Visual FoxPro table, or nullptr.
  const TDbfFieldDef* NullField = nullptr;
  TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
};

// `record` is a whole record image, deletion flag at offset 0. Without a
// destination only presence is answered, and a set null bit means none.
bool GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                         std::span<const std::uint8_t> record, void* dest, bool nativeFormat,
                         const TRecordDecodeContext& context);

// Bit `position` of the null-flag field; false when there is no such field or
// bit (position -1, or a bit beyond the field's bytes).
bool IsNullFlagSet(std::span<const std::uint8_t> record, const TDbfFieldDef* nullField,
                   std::int32_t position);

}  // namespace varkelo
