// Number texts as the fields show and read them, independent of the process
// locale: the decimal separator comes from the given settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/format_settings.h"

namespace varkelo {

// General format: at most `digits` significant digits (halves rounded away from
// zero); fixed notation while the decimal exponent e of d.ddd x 10^e lies in
// -5..digits-1 (-5..14 for 15 digits), else mantissa "E" exponent
// ("1E15", "1,5E-7"); trailing fractional zeros and a bare separator dropped.
// NaN and infinities read "NAN", "INF", "-INF".
std::string FloatToStrGeneral(double value, char decimalSeparator, int digits = 15);

// An amount kept as value x 10 000, exactly: "1234,5678", "-0,5", "12".
std::string ScaledBcdToStr(std::int64_t scaled, char decimalSeparator);

// Optional leading blanks, optional sign, decimal digits, nothing after.
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
// As TryStrToInt64, limited to the int32 range; raises EConvertError
// ""%s" is an invalid integer" otherwise.
std::int32_t StrToInt(std::string_view text);

// A decimal number with the given separator (or '.'), optional exponent.
std::optional<double> TryStrToFloat(std::string_view text, char decimalSeparator);

// A time of day "h[:n[:s[.zzz]]]" (the settings' time separator or ':') as a day fraction.
std::optional<double> TryStrToTime(std::string_view text, const TFormatSettings& settings);
// A short date, optionally followed by a blank and a time of day.
std::optional<double> TryStrToDateTime(std::string_view text, const TFormatSettings& settings);

// The values the text forms spell, as a field takes them when set from
// text; each raises EConvertError with the framework's message naming the
// text (and, for a logical, the field) when it spells none.
std::int64_t IntegerOfText(std::string_view text);
double FloatOfText(std::string_view text, char decimalSeparator);
// A prefix of True, Yes, False or No, in any letter case.
bool BooleanOfText(std::string_view text, std::string_view fieldName);
double DateOfText(std::string_view text, const TFormatSettings& settings);
double TimeOfText(std::string_view text, const TFormatSettings& settings);
double DateTimeOfText(std::string_view text, const TFormatSettings& settings);

// Short date, and " " + long time when the time of day is not exactly midnight.
std::string DateTimeToStr(double value, const TFormatSettings& settings);
std::string DateToStr(double value, const TFormatSettings& settings);

}  // namespace varkelo
