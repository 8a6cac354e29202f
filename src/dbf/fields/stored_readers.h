// The stored-text readers the field type table points at (TStoredReader):
// a value taken straight from the bytes a record keeps for it, the fast way
// of the readers of many records. Each finds blanks (no value), characters,
// a decimal number, a YYYYMMDD day or a logical, and declines what only the
// decoder reads; the field kind's form then gives the text
// (data/kinds/field_kind_traits.h).
#pragma once

#include "dbf/fields/field_type_traits.h"

namespace varkelo {

// 'C': blank-padded characters, at most `size` of them, up to a zero byte.
bool ReadStoredCharacters(std::string_view bytes, std::int32_t size, std::int32_t precision,
                          TStoredValue& value);
// 'N': right-aligned exact digits with `precision` places; the "*" fill.
bool ReadStoredExactNumber(std::string_view bytes, std::int32_t size, std::int32_t precision,
                           TStoredValue& value);
// 'F': the print of a binary float.
bool ReadStoredFloatNumber(std::string_view bytes, std::int32_t size, std::int32_t precision,
                           TStoredValue& value);
// 'D': YYYYMMDD of a calendar day.
bool ReadStoredDay(std::string_view bytes, std::int32_t size, std::int32_t precision,
                   TStoredValue& value);
// 'L': T t Y y 1 true, F f N n 0 false; blank, "?" (never set) and any
// other byte no value.
bool ReadStoredLogical(std::string_view bytes, std::int32_t size, std::int32_t precision,
                       TStoredValue& value);

}  // namespace varkelo
