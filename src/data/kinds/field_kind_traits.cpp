// The field kind table: one row per TFieldType.
#include "data/kinds/field_kind_traits.h"

#include <array>

#include "data/kinds/plain_forms.h"
#include "data/kinds/typed_forms.h"

namespace varkelo {

namespace {

// clang-format off
constexpr TFieldKindTraits kTraits[] = {
    {ftUnknown,     vlNone,         twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNone},        {TypedNothing, DecodedOnly, kTypedNone}},
    {ftString,      vlText,         twFieldSize,   0,  true,  {PlainText, PlainStoredText, kPlainNone},       {TypedText, TypedStoredText, kTypedNone}},
    {ftSmallint,    vlInt16,        twFixed,       6,  false, {PlainInt16, PlainStoredSmallint, kPlainNone},  {TypedInt16, TypedStoredWhole, kTypedNone}},
    {ftInteger,     vlInt32,        twFixed,       11, false, {PlainInt32, PlainStoredInteger, kPlainNone},   {TypedInt32, TypedStoredWhole, kTypedNone}},
    {ftWord,        vlUInt16,       twFixed,       5,  false, {PlainUInt16, DecodedOnly, kPlainNone},         {TypedUInt16, DecodedOnly, kTypedNone}},
    {ftBoolean,     vlBoolean,      twFixed,       5,  false, {PlainBoolean, PlainStoredLogical, kPlainNone}, {TypedBoolean, TypedStoredLogical, kTypedNone}},
    {ftFloat,       vlDouble,       twFixed,       24, false, {PlainDouble, PlainStoredFloat, kPlainNone},    {TypedDouble, TypedStoredFloat, kTypedNone}},
    {ftCurrency,    vlDouble,       twFixed,       24, false, {PlainDouble, DecodedOnly, kPlainNone},         {TypedDouble, DecodedOnly, kTypedNone}},
    {ftBCD,         vlScaledAmount, twFixed,       24, false, {PlainAmount, DecodedOnly, kPlainNone},         {TypedAmount, DecodedOnly, kTypedNone}},
    {ftDate,        vlDayNumber,    twShortDate,   0,  false, {PlainDayNumber, PlainStoredDay, kPlainNone},   {TypedDayNumber, TypedStoredDay, kTypedNone}},
    {ftTime,        vlTimeOfDay,    twLongTime,    0,  false, {PlainTimeOfDay, DecodedOnly, kPlainNone},      {TypedTimeOfDay, DecodedOnly, kTypedNone}},
    {ftDateTime,    vlDateTime,     twDateAndTime, 0,  false, {PlainDateTime, DecodedOnly, kPlainNone},       {TypedDateTime, DecodedOnly, kTypedNone}},
    {ftBytes,       vlBytes,        twFieldSize,   0,  false, {PlainBytes, DecodedOnly, kPlainNoBytes},       {TypedBytes, DecodedOnly, kTypedNone}},
    {ftVarBytes,    vlVarBytes,     twFieldSize,   0,  false, {PlainVarBytes, DecodedOnly, kPlainNoBytes},    {TypedVarBytes, DecodedOnly, kTypedNone}},
    {ftAutoInc,     vlInt32,        twFixed,       11, false, {PlainInt32, DecodedOnly, kPlainNone},          {TypedInt32, DecodedOnly, kTypedNone}},
    {ftBlob,        vlBinaryBlob,   twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNoBytes},     {TypedNothing, DecodedOnly, kTypedNone}},
    {ftMemo,        vlTextBlob,     twUnbounded,   0,  true,  {PlainNothing, DecodedOnly, kPlainNone},        {TypedNothing, DecodedOnly, kTypedNone}},
    {ftGraphic,     vlBinaryBlob,   twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNoBytes},     {TypedNothing, DecodedOnly, kTypedNone}},
    {ftFmtMemo,     vlTextBlob,     twUnbounded,   0,  true,  {PlainNothing, DecodedOnly, kPlainNone},        {TypedNothing, DecodedOnly, kTypedNone}},
    {ftParadoxOle,  vlBinaryBlob,   twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNoBytes},     {TypedNothing, DecodedOnly, kTypedNone}},
    {ftDBaseOle,    vlBinaryBlob,   twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNoBytes},     {TypedNothing, DecodedOnly, kTypedNone}},
    {ftTypedBinary, vlBinaryBlob,   twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNoBytes},     {TypedNothing, DecodedOnly, kTypedNone}},
    {ftCursor,      vlNone,         twUnbounded,   0,  false, {PlainNothing, DecodedOnly, kPlainNone},        {TypedNothing, DecodedOnly, kTypedNone}},
    {ftFixedChar,   vlText,         twFieldSize,   0,  true,  {PlainText, PlainStoredText, kPlainNone},       {TypedText, TypedStoredText, kTypedNone}},
    {ftWideString,  vlText,         twFieldSize,   0,  false, {PlainText, PlainStoredText, kPlainNone},       {TypedText, TypedStoredText, kTypedNone}},
    {ftLargeint,    vlInt64,        twFixed,       20, false, {PlainInt64, PlainStoredLargeint, kPlainNone},  {TypedInt64, TypedStoredWhole, kTypedNone}},
};
// clang-format on

constexpr bool RowsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kTraits); ++i)
    if (kTraits[i].Kind != static_cast<TFieldType>(i)) return false;
  return std::size(kTraits) == ftLargeint + 1;
}
static_assert(RowsInKindOrder(), "one row per field kind, in the kinds' order");

}  // namespace

const TFieldKindTraits& FieldKindTraits(TFieldType type) {
  return type < std::size(kTraits) ? kTraits[type] : kTraits[ftUnknown];
}

}  // namespace varkelo
