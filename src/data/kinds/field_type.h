// Field kinds of the data-access framework and the names they are reported under.
#pragma once

#include <cstdint>
#include <string_view>

namespace varkelo {

// The order is the framework's: the ordinal is what "%x" prints for an unsupported kind.
enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
};

// "ftString" for ftString, and so on.
std::string_view FieldTypeName(TFieldType type);

// Kinds whose value is text in the field's buffer.
bool IsStringKind(TFieldType type);
// Kinds whose contents are read through a blob stream.
bool IsBlobKind(TFieldType type);

}  // namespace varkelo
