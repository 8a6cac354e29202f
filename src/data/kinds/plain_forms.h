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
void PlainText(const void* native, std::int32_t size, const TFormContext& context,
               std::string& scratch, TValueText& out);
void PlainInt16(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void PlainUInt16(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void PlainInt32(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void PlainInt64(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void PlainBoolean(const void* native, std::int32_t size, const TFormContext& context,
                  std::string& scratch, TValueText& out);
void PlainDouble(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void PlainAmount(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void PlainDayNumber(const void* native, std::int32_t size, const TFormContext& context,
                    std::string& scratch, TValueText& out);
void PlainTimeOfDay(const void* native, std::int32_t size, const TFormContext& context,
                    std::string& scratch, TValueText& out);
void PlainDateTime(const void* native, std::int32_t size, const TFormContext& context,
                   std::string& scratch, TValueText& out);
void PlainBytes(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void PlainVarBytes(const void* native, std::int32_t size, const TFormContext& context,
                   std::string& scratch, TValueText& out);
// Kinds whose values are no native layout (blobs, unknown kinds): no text.
void PlainNothing(const void* native, std::int32_t size, const TFormContext& context,
                  std::string& scratch, TValueText& out);

// Stored values.
bool PlainStoredText(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                     TValueText& out);
// Whole numbers of at most 4, 9 and 18 digits, the digits ftSmallint,
// ftInteger and ftLargeint always hold.
bool PlainStoredSmallint(const TStoredValue& value, const TFormContext& context,
                         std::string& scratch, TValueText& out);
bool PlainStoredInteger(const TStoredValue& value, const TFormContext& context,
                        std::string& scratch, TValueText& out);
bool PlainStoredLargeint(const TStoredValue& value, const TFormContext& context,
                         std::string& scratch, TValueText& out);
bool PlainStoredFloat(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                      TValueText& out);
bool PlainStoredDay(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                    TValueText& out);
bool PlainStoredLogical(const TStoredValue& value, const TFormContext& context,
                        std::string& scratch, TValueText& out);
// Kinds no stored text gives: always the decoding.
bool DecodedOnly(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                 TValueText& out);

}  // namespace varkelo
