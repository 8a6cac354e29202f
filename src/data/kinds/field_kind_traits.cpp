#include "data/kinds/field_kind_traits.h"

#include <array>

namespace varkelo {

namespace {

constexpr TDestinationColumns kPlainText{"text", "varchar(#)"};
constexpr TDestinationColumns kPlainBinary{"bytea", "varbinary(max)"};
constexpr TDestinationColumns kVarchar{"varchar(#)", "varchar(#)"};
constexpr TDestinationColumns kBinary{"bytea", "varbinary(max)"};

// clang-format off
constexpr TFieldKindTraits kTraits[] = {
    {ftUnknown,     vlNone,         twUnbounded,   0,  false, kPlainText,             {"text", "varchar(max)"}},
    {ftString,      vlText,         twFieldSize,   0,  true,  kVarchar,               kVarchar},
    {ftSmallint,    vlInt16,        twFixed,       6,  false, kPlainText,             {"smallint", "smallint"}},
    {ftInteger,     vlInt32,        twFixed,       11, false, {"int", "varchar(#)"},  {"integer", "int"}},
    {ftWord,        vlUInt16,       twFixed,       5,  false, kPlainText,             {"integer", "int"}},
    {ftBoolean,     vlBoolean,      twFixed,       5,  false, kPlainText,             {"boolean", "bit"}},
    {ftFloat,       vlDouble,       twFixed,       24, false, kPlainText,             {"double precision", "float"}},
    {ftCurrency,    vlDouble,       twFixed,       24, false, kPlainText,             {"double precision", "float"}},
    {ftBCD,         vlScaledAmount, twFixed,       24, false, kPlainText,             {"numeric(19,4)", "decimal(19,4)"}},
    {ftDate,        vlDayNumber,    twShortDate,   0,  false, kPlainText,             {"date", "date"}},
    {ftTime,        vlTimeOfDay,    twLongTime,    0,  false, kPlainText,             {"time", "time"}},
    {ftDateTime,    vlDateTime,     twDateAndTime, 0,  false, kPlainText,             {"timestamp", "datetime2"}},
    {ftBytes,       vlBytes,        twFieldSize,   0,  false, kPlainBinary,           kBinary},
    {ftVarBytes,    vlVarBytes,     twFieldSize,   0,  false, kPlainBinary,           kBinary},
    {ftAutoInc,     vlInt32,        twFixed,       11, false, kPlainText,             {"integer", "int"}},
    {ftBlob,        vlBinaryBlob,   twUnbounded,   0,  false, kPlainBinary,           kBinary},
    {ftMemo,        vlTextBlob,     twUnbounded,   0,  true,  kPlainText,             {"text", "varchar(max)"}},
    {ftGraphic,     vlBinaryBlob,   twUnbounded,   0,  false, kPlainBinary,           kBinary},
    {ftFmtMemo,     vlTextBlob,     twUnbounded,   0,  true,  kPlainText,             {"text", "varchar(max)"}},
    {ftParadoxOle,  vlBinaryBlob,   twUnbounded,   0,  false, kPlainBinary,           kBinary},
    {ftDBaseOle,    vlBinaryBlob,   twUnbounded,   0,  false, kPlainBinary,           kBinary},
    {ftTypedBinary, vlBinaryBlob,   twUnbounded,   0,  false, kPlainBinary,           kBinary},
    {ftCursor,      vlNone,         twUnbounded,   0,  false, kPlainText,             {"text", "varchar(max)"}},
    {ftFixedChar,   vlText,         twFieldSize,   0,  true,  kPlainText,             kVarchar},
    {ftWideString,  vlText,         twFieldSize,   0,  false, kPlainText,             kVarchar},
    {ftLargeint,    vlInt64,        twFixed,       20, false, kPlainText,             {"bigint", "bigint"}},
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
