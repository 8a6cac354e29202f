// The value decoders the field type table points at, one per stored form.
// Each answers whether the field has a value and, given a destination, writes
// the value in the layout of the requested kind. They never throw and never
// read beyond the bytes they are given.
#pragma once

#include "dbf/fields/field_type_traits.h"

namespace varkelo {

// Text, blank-padded: characters, numbers, dates, logicals, 10-byte memo references.
bool DecodeText(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'I' and '+': little-endian in FoxPro tables, big-endian with the sign bit inverted otherwise.
bool DecodeInteger(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'O': big-endian double with the sign folded.
bool DecodeDbaseDouble(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'B': a little-endian double in FoxPro tables, a memo reference otherwise.
bool DecodeDoubleOrReference(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'M', 'G', 'P', 'W': a 32-bit little-endian block number when 4 bytes wide, else text.
bool DecodeMemoReference(const TFieldValueSource& source, const TFieldValueRequest& request);
// '@': big-endian double, milliseconds since 1 Jan 0001 or a date-time.
bool DecodeTimeStamp(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'T': Julian day and milliseconds of the day, 32-bit little-endian each.
bool DecodeJulianDateTime(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'Y': the amount times 10 000, 64-bit little-endian.
bool DecodeCurrency(const TFieldValueSource& source, const TFieldValueRequest& request);
// 'Q', 'V': bytes whose used length may sit in the last byte.
bool DecodeVarLength(const TFieldValueSource& source, const TFieldValueRequest& request);
// '0': the null-flag bytes as they are.
bool DecodeRawBytes(const TFieldValueSource& source, const TFieldValueRequest& request);

}  // namespace varkelo
