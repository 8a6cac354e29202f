// The value encoders the field type table points at, one per stored form: the
// writing counterparts of the decoders. Each stores a value given in the
// layout of the field object's kind (field.h) into the field's bytes of a
// record image, or the form of "no value" when there is no source. A value the
// field cannot hold (a number too wide for its digits, an amount beyond 64 bits)
// is refused with EDbfError rather than stored cut.
#pragma once

#include <cstdint>

#include "dbf/fields/field_type_traits.h"

namespace varkelo {

// Text, blank-padded, by the field object's kind: characters, numbers, dates, logicals.
TEncodeResult EncodeText(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'I' and '+': little-endian in FoxPro tables, big-endian with the sign bit inverted otherwise.
TEncodeResult EncodeInteger(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'O': big-endian double with the sign folded.
TEncodeResult EncodeDbaseDouble(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'B': a little-endian double in FoxPro tables, a memo reference otherwise.
TEncodeResult EncodeDoubleOrReference(const TFieldValueTarget& target,
                                      const TFieldValueInput& input);
// 'M', 'G', 'P', 'W': a 32-bit little-endian block number when 4 bytes wide,
// else the number as text padded with zeros.
TEncodeResult EncodeMemoReference(const TFieldValueTarget& target, const TFieldValueInput& input);
// '@': big-endian double, milliseconds since 1 Jan 0001 or a date-time.
TEncodeResult EncodeTimeStamp(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'T': Julian day and milliseconds of the day, 32-bit little-endian each.
TEncodeResult EncodeJulianDateTime(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'Y': the amount times 10 000, 64-bit little-endian.
TEncodeResult EncodeCurrency(const TFieldValueTarget& target, const TFieldValueInput& input);
// 'Q', 'V': bytes, with the used length in the last byte when shorter than the field.
TEncodeResult EncodeVarLength(const TFieldValueTarget& target, const TFieldValueInput& input);

// Integer writing into a field: right-aligned, padded with `pad`; with the pad
// "0" a minus sign takes the first position. Raises EDbfError when the digits
// and sign do not fit.
void WriteIntegerText(const TFieldValueTarget& target, std::int64_t value, char pad);

}  // namespace varkelo
