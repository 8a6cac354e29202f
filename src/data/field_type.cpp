#include "data/field_type.h"

#include <array>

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
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

bool IsBlobKind(TFieldType type) {
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

}  // namespace varkelo
