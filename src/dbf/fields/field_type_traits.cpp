#include "dbf/fields/field_type_traits.h"

#include <array>

#include "dbf/fields/field_decoders.h"
#include "dbf/fields/field_encoders.h"
#include "dbf/fields/stored_readers.h"

namespace varkelo {

namespace {

// Families.
bool AnyVersion(TXBaseVersion) {
  return true;
}
bool FoxProOnly(TXBaseVersion v) {
  return IsFoxKind(v);
}
bool VisualFoxProOnly(TXBaseVersion v) {
  return v == xVisualFoxPro;
}
bool DBase7Only(TXBaseVersion v) {
  return v == xBaseVII;
}

// Kinds.
TFieldType StringKind(const TKindQuery&) {
  return ftString;
}
TFieldType NumberKind(const TKindQuery& q) {
  if (q.Precision != 0) return ftFloat;
  if (q.Size <= 4) return ftSmallint;
  return q.Size <= 9 ? ftInteger : ftLargeint;
}
TFieldType DateKind(const TKindQuery&) {
  return ftDate;
}
TFieldType BooleanKind(const TKindQuery&) {
  return ftBoolean;
}
TFieldType MemoKind(const TKindQuery& q) {
  return q.Binary ? ftBlob : ftMemo;
}
TFieldType OleKind(const TKindQuery&) {
  return ftDBaseOle;
}
TFieldType DoubleOrBlobKind(const TKindQuery& q) {
  return IsFoxKind(q.Version) ? ftFloat : ftBlob;
}
TFieldType BlobKind(const TKindQuery&) {
  return ftBlob;
}
TFieldType VarBytesKind(const TKindQuery&) {
  return ftVarBytes;
}
TFieldType IntegerKind(const TKindQuery& q) {
  return q.AutoIncStep != 0 ? ftAutoInc : ftInteger;
}
TFieldType AutoIncKind(const TKindQuery&) {
  return ftAutoInc;
}
TFieldType FloatKind(const TKindQuery&) {
  return ftFloat;
}
TFieldType DateTimeKind(const TKindQuery&) {
  return ftDateTime;
}
TFieldType CurrencyKind(const TKindQuery& q) {
  return q.CurrencyAsBCD ? ftBCD : ftCurrency;
}
TFieldType BytesKind(const TKindQuery&) {
  return ftBytes;
}

// Size and precision.
template <std::int32_t kSize, std::int32_t kPrecision = 0>
void Fixed(TXBaseVersion, std::int32_t& size, std::int32_t& precision) {
  size = kSize;
  precision = kPrecision;
}
void Unchanged(TXBaseVersion, std::int32_t&, std::int32_t&) {}
void TextSize(TXBaseVersion v, std::int32_t& size, std::int32_t& precision) {
  const std::int32_t limit = IsFoxKind(v) ? 65535 : 255;
  if (size < 0) size = 0;
  if (size >= limit) size = limit;
  precision = 0;
}
void NumberSize(TXBaseVersion, std::int32_t& size, std::int32_t& precision) {
  if (size < 1) size = 1;
  if (size >= 20) size = 20;
  if (precision > size - 2) precision = size - 2;
  if (precision < 0) precision = 0;
}
void ReferenceSize(TXBaseVersion v, std::int32_t& size, std::int32_t& precision) {
  if (v == xVisualFoxPro) {
    if (size != 4 && size != 10) size = 4;
  } else {
    size = 10;
  }
  precision = 0;
}
void DoubleOrReferenceSize(TXBaseVersion v, std::int32_t& size, std::int32_t& precision) {
  size = IsFoxKind(v) ? 8 : 10;
  precision = 0;
}
void DateTimeSize(TXBaseVersion v, std::int32_t& size, std::int32_t& precision) {
  size = IsFoxKind(v) ? 8 : 14;
  precision = 0;
}

// Memo file.
bool Never(TXBaseVersion) {
  return false;
}
bool Always(TXBaseVersion) {
  return true;
}
bool OutsideFoxPro(TXBaseVersion v) {
  return !IsFoxKind(v);
}
bool InFoxPro(TXBaseVersion v) {
  return IsFoxKind(v);
}

// Form in a blank record. Binary numbers and dates are zero bytes, which
// read as no value; blanks there would read as a tiny number or a far date.
bool NeverZero(TXBaseVersion, std::int32_t) {
  return false;
}
bool AlwaysZero(TXBaseVersion, std::int32_t) {
  return true;
}
bool ZeroWhenBinaryReference(TXBaseVersion, std::int32_t size) {
  return size == 4;
}
bool ZeroInFoxPro(TXBaseVersion v, std::int32_t) {
  return IsFoxKind(v);
}

// clang-format off
constexpr TFieldTypeTraits kTraits[] = {
    {'C',  AnyVersion,       StringKind,       TextSize,              Never,         DecodeText,              EncodeText,              NeverZero, false, ReadStoredCharacters},
    {0x91, AnyVersion,       StringKind,       Unchanged,             Never,         DecodeText,              EncodeText,              NeverZero},
    {'N',  AnyVersion,       NumberKind,       NumberSize,            Never,         DecodeText,              EncodeText,              NeverZero, true, ReadStoredExactNumber, dxExact},
    {'F',  AnyVersion,       NumberKind,       NumberSize,            Never,         DecodeText,              EncodeText,              NeverZero, true, ReadStoredFloatNumber, dxFloat},
    {'D',  AnyVersion,       DateKind,         Fixed<8>,              Never,         DecodeText,              EncodeText,              NeverZero, false, ReadStoredDay},
    {'L',  AnyVersion,       BooleanKind,      Fixed<1>,              Never,         DecodeText,              EncodeText,              NeverZero, false, ReadStoredLogical},
    {'M',  AnyVersion,       MemoKind,         ReferenceSize,         Always,        DecodeMemoReference,     EncodeMemoReference,     ZeroWhenBinaryReference},
    {'G',  AnyVersion,       OleKind,          ReferenceSize,         Always,        DecodeMemoReference,     EncodeMemoReference,     NeverZero},
    {'B',  AnyVersion,       DoubleOrBlobKind, DoubleOrReferenceSize, OutsideFoxPro, DecodeDoubleOrReference, EncodeDoubleOrReference, ZeroInFoxPro},
    {'P',  FoxProOnly,       BlobKind,         ReferenceSize,         Never,         DecodeMemoReference,     EncodeMemoReference,     NeverZero},
    {'W',  VisualFoxProOnly, BlobKind,         ReferenceSize,         InFoxPro,      DecodeMemoReference,     EncodeMemoReference,     AlwaysZero},
    {'Q',  VisualFoxProOnly, VarBytesKind,     TextSize,              Never,         DecodeVarLength,         EncodeVarLength,         NeverZero},
    {'V',  VisualFoxProOnly, StringKind,       TextSize,              Never,         DecodeVarLength,         EncodeVarLength,         NeverZero},
    {'I',  AnyVersion,       IntegerKind,      Fixed<4>,              Never,         DecodeInteger,           EncodeInteger,           AlwaysZero},
    {'+',  DBase7Only,       AutoIncKind,      Fixed<4>,              Never,         DecodeInteger,           EncodeInteger,           AlwaysZero},
    {'O',  AnyVersion,       FloatKind,        Fixed<8>,              Never,         DecodeDbaseDouble,       EncodeDbaseDouble,       AlwaysZero},
    {'@',  AnyVersion,       DateTimeKind,     Fixed<8>,              Never,         DecodeTimeStamp,         EncodeTimeStamp,         AlwaysZero},
    {'T',  AnyVersion,       DateTimeKind,     DateTimeSize,          Never,         DecodeJulianDateTime,    EncodeJulianDateTime,    AlwaysZero},
    {'Y',  AnyVersion,       CurrencyKind,     Fixed<8, 4>,           Never,         DecodeCurrency,          EncodeCurrency,          AlwaysZero},
    {'0',  AnyVersion,       BytesKind,        Unchanged,             Never,         DecodeRawBytes,          EncodeText,              AlwaysZero},
};
// clang-format on

constexpr std::array<const TFieldTypeTraits*, 256> BuildIndex() {
  std::array<const TFieldTypeTraits*, 256> index{};
  for (const TFieldTypeTraits& traits : kTraits) index[traits.Letter] = &traits;
  return index;
}

constexpr std::array<const TFieldTypeTraits*, 256> kIndex = BuildIndex();

}  // namespace

const TFieldTypeTraits* FindFieldTypeTraits(std::uint8_t letter) {
  return kIndex[letter];
}

}  // namespace varkelo
