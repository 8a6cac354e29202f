// The wizard's text forms (TField::AsString), which the copy run sends to
// text columns: numbers in the general format with the settings' decimal
// separator, days in the short date form, logicals as True/False, text and
// bytes as they are, no value as an empty text. A value as a table stores
// it takes the same form straight from its text where that is sure to be
// the decoded value's (a whole number within its kind's digits, a decimal
// of at most 15 significant digits, a calendar day) and is left to the
// decoding otherwise.
#pragma once

#include "data/kinds/text_form.h"

namespace varkelo {

inline constexpr TValueText kPlainNone{ckText, {}};
inline constexpr TValueText kPlainNoBytes{ckBinary, {}};

// Native layouts.
TValueText PlainText(const void* native, std::int32_t size, const TFormContext& context,
                     std::string& scratch);
TValueText PlainInt16(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText PlainUInt16(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText PlainInt32(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText PlainInt64(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText PlainBoolean(const void* native, std::int32_t size, const TFormContext& context,
                        std::string& scratch);
TValueText PlainDouble(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText PlainAmount(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText PlainDayNumber(const void* native, std::int32_t size, const TFormContext& context,
                          std::string& scratch);
TValueText PlainTimeOfDay(const void* native, std::int32_t size, const TFormContext& context,
                          std::string& scratch);
TValueText PlainDateTime(const void* native, std::int32_t size, const TFormContext& context,
                         std::string& scratch);
TValueText PlainBytes(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText PlainVarBytes(const void* native, std::int32_t size, const TFormContext& context,
                         std::string& scratch);
// Kinds whose values are no native layout (blobs, unknown kinds): no text.
TValueText PlainNothing(const void* native, std::int32_t size, const TFormContext& context,
                        std::string& scratch);

// Stored values.
std::optional<TValueText> PlainStoredText(const TStoredValue& value, const TFormContext& context,
                                          std::string& scratch);
// Whole numbers of at most 4, 9 and 18 digits, the digits ftSmallint,
// ftInteger and ftLargeint always hold.
std::optional<TValueText> PlainStoredSmallint(const TStoredValue& value,
                                              const TFormContext& context, std::string& scratch);
std::optional<TValueText> PlainStoredInteger(const TStoredValue& value, const TFormContext& context,
                                             std::string& scratch);
std::optional<TValueText> PlainStoredLargeint(const TStoredValue& value,
                                              const TFormContext& context, std::string& scratch);
std::optional<TValueText> PlainStoredFloat(const TStoredValue& value, const TFormContext& context,
                                           std::string& scratch);
std::optional<TValueText> PlainStoredDay(const TStoredValue& value, const TFormContext& context,
                                         std::string& scratch);
std::optional<TValueText> PlainStoredLogical(const TStoredValue& value, const TFormContext& context,
                                             std::string& scratch);
// Kinds no stored text gives: always the decoding.
std::optional<TValueText> DecodedOnly(const TStoredValue& value, const TFormContext& context,
                                      std::string& scratch);

}  // namespace varkelo
