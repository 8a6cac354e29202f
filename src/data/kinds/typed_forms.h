// The typed forms: one canonical text per value (canonical_text.h), which
// the typed destination receives and the record export prints; no value is
// none (ckNull). A number kept as exact digits goes as those digits, never
// through a binary float; the print of a float, a day and a logical are
// taken from their stored text where that is sure to be the decoded value's.
#pragma once

#include "data/kinds/text_form.h"

namespace varkelo {

inline constexpr TValueText kTypedNone{ckNull, {}};

// Native layouts.
void TypedText(const void* native, std::int32_t size, const TFormContext& context,
               std::string& scratch, TValueText& out);
void TypedInt16(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void TypedUInt16(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void TypedInt32(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void TypedInt64(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void TypedBoolean(const void* native, std::int32_t size, const TFormContext& context,
                  std::string& scratch, TValueText& out);
void TypedDouble(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void TypedAmount(const void* native, std::int32_t size, const TFormContext& context,
                 std::string& scratch, TValueText& out);
void TypedDayNumber(const void* native, std::int32_t size, const TFormContext& context,
                    std::string& scratch, TValueText& out);
void TypedTimeOfDay(const void* native, std::int32_t size, const TFormContext& context,
                    std::string& scratch, TValueText& out);
void TypedDateTime(const void* native, std::int32_t size, const TFormContext& context,
                   std::string& scratch, TValueText& out);
void TypedBytes(const void* native, std::int32_t size, const TFormContext& context,
                std::string& scratch, TValueText& out);
void TypedVarBytes(const void* native, std::int32_t size, const TFormContext& context,
                   std::string& scratch, TValueText& out);
// Kinds whose values are no native layout (blobs, unknown kinds): none.
void TypedNothing(const void* native, std::int32_t size, const TFormContext& context,
                  std::string& scratch, TValueText& out);

// Stored values.
bool TypedStoredText(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                     TValueText& out);
// A whole number's exact digits; a float's print is the decoding's to round.
bool TypedStoredWhole(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                      TValueText& out);
bool TypedStoredFloat(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                      TValueText& out);
bool TypedStoredDay(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                    TValueText& out);
bool TypedStoredLogical(const TStoredValue& value, const TFormContext& context,
                        std::string& scratch, TValueText& out);

}  // namespace varkelo
