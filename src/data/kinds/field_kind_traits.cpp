// The field kind table: one row per TFieldType.
#include "data/kinds/field_kind_traits.h"

#include <array>

namespace varkelo {

namespace {

// clang-format off
constexpr TFieldKindTraits kTraits[] = {
    {ftUnknown,     vlNone,         twUnbounded,   0,  false},
    {ftString,      vlText,         twFieldSize,   0,  true},
    {ftSmallint,    vlInt16,        twFixed,       6,  false},
    {ftInteger,     vlInt32,        twFixed,       11, false},
    {ftWord,        vlUInt16,       twFixed,       5,  false},
    {ftBoolean,     vlBoolean,      twFixed,       5,  false},
    {ftFloat,       vlDouble,       twFixed,       24, false},
    {ftCurrency,    vlDouble,       twFixed,       24, false},
    {ftBCD,         vlScaledAmount, twFixed,       24, false},
    {ftDate,        vlDayNumber,    twShortDate,   0,  false},
    {ftTime,        vlTimeOfDay,    twLongTime,    0,  false},
    {ftDateTime,    vlDateTime,     twDateAndTime, 0,  false},
    {ftBytes,       vlBytes,        twFieldSize,   0,  false},
    {ftVarBytes,    vlVarBytes,     twFieldSize,   0,  false},
    {ftAutoInc,     vlInt32,        twFixed,       11, false},
    {ftBlob,        vlBinaryBlob,   twUnbounded,   0,  false},
    {ftMemo,        vlTextBlob,     twUnbounded,   0,  true},
    {ftGraphic,     vlBinaryBlob,   twUnbounded,   0,  false},
    {ftFmtMemo,     vlTextBlob,     twUnbounded,   0,  true},
    {ftParadoxOle,  vlBinaryBlob,   twUnbounded,   0,  false},
    {ftDBaseOle,    vlBinaryBlob,   twUnbounded,   0,  false},
    {ftTypedBinary, vlBinaryBlob,   twUnbounded,   0,  false},
    {ftCursor,      vlNone,         twUnbounded,   0,  false},
    {ftFixedChar,   vlText,         twFieldSize,   0,  true},
    {ftWideString,  vlText,         twFieldSize,   0,  false},
    {ftLargeint,    vlInt64,        twFixed,       20, false},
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
