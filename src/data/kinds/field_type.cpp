#include "data/kinds/field_type.h"

#include <array>

#include "data/kinds/field_kind_traits.h"

namespace varkelo {

namespace {

constexpr std::array<std::string_view, ftLargeint + 1> kNames = {
    "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",   "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",   "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",   "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
    "ftWideString", "ftLargeint",
};

}  // namespace

std::string_view FieldTypeName(TFieldType type) {
  return type < kNames.size() ? kNames[type] : kNames[ftUnknown];
}

bool IsStringKind(TFieldType type) {
  return ValueLayout(type) == vlText;
}

bool IsBlobKind(TFieldType type) {
  const TValueLayout layout = ValueLayout(type);
  return layout == vlTextBlob || layout == vlBinaryBlob;
}

}  // namespace varkelo
