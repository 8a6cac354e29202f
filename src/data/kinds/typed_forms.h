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
TValueText TypedText(const void* native, std::int32_t size, const TFormContext& context,
                     std::string& scratch);
TValueText TypedInt16(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText TypedUInt16(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText TypedInt32(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText TypedInt64(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText TypedBoolean(const void* native, std::int32_t size, const TFormContext& context,
                        std::string& scratch);
TValueText TypedDouble(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText TypedAmount(const void* native, std::int32_t size, const TFormContext& context,
                       std::string& scratch);
TValueText TypedDayNumber(const void* native, std::int32_t size, const TFormContext& context,
                          std::string& scratch);
TValueText TypedTimeOfDay(const void* native, std::int32_t size, const TFormContext& context,
                          std::string& scratch);
TValueText TypedDateTime(const void* native, std::int32_t size, const TFormContext& context,
                         std::string& scratch);
TValueText TypedBytes(const void* native, std::int32_t size, const TFormContext& context,
                      std::string& scratch);
TValueText TypedVarBytes(const void* native, std::int32_t size, const TFormContext& context,
                         std::string& scratch);
// Kinds whose values are no native layout (blobs, unknown kinds): none.
TValueText TypedNothing(const void* native, std::int32_t size, const TFormContext& context,
                        std::string& scratch);

// Stored values.
std::optional<TValueText> TypedStoredText(const TStoredValue& value, const TFormContext& context,
                                          std::string& scratch);
// A whole number's exact digits; a float's print is the decoding's to round.
std::optional<TValueText> TypedStoredWhole(const TStoredValue& value, const TFormContext& context,
                                           std::string& scratch);
std::optional<TValueText> TypedStoredFloat(const TStoredValue& value, const TFormContext& context,
                                           std::string& scratch);
std::optional<TValueText> TypedStoredDay(const TStoredValue& value, const TFormContext& context,
                                         std::string& scratch);
std::optional<TValueText> TypedStoredLogical(const TStoredValue& value, const TFormContext& context,
                                             std::string& scratch);

}  // namespace varkelo
