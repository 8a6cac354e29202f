// The pieces of the canonical texts, one per value: the typed forms of the
// field kinds, which the record export prints and the typed destination
// receives, so a value looks the same on the screen and on the server.
// Exact decimals (numbers kept as decimal digits, and amounts kept as
// ten-thousandths) as their digits with their scale, the way a numeric
// column prints them ("1.50", "-0.01", "12.0000"); other numbers as the
// shortest digits that read back as the same double (JavaScript's way of
// printing); dates as YYYY-MM-DD, date-times as YYYY-MM-DDTHH:MM:SS[.fff],
// booleans as true/false, text and bytes as they are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "data/kinds/stored_value.h"
#include "data/kinds/value_text.h"

namespace varkelo {

// Days and date-times outside years 1..9999 have none: these append
// nothing and give ckNull.
TCanonicalKind AppendCanonicalDouble(std::string& out, double value);
TCanonicalKind AppendCanonicalDayNumber(std::string& out, std::int32_t dayNumber);
TCanonicalKind AppendCanonicalTimeOfDay(std::string& out, std::int32_t milliseconds);
TCanonicalKind AppendCanonicalDateTime(std::string& out, TDateTime value);
// A date-time that may stand for a day alone, as an expression's dates and
// date-times share one type: the day form when it has no time of day.
TCanonicalKind AppendCanonicalDayOrDateTime(std::string& out, TDateTime value);
// Ten-thousandths as digits with their four places: a currency column's scale.
void AppendCanonicalAmount(std::string& out, std::int64_t scaled);

// The exact digits a number field stores with `scale` places: blanks
// around them and a "+" dropped, no leading zeros before the point but one,
// the places padded with zeros up to the scale and zeros beyond it dropped,
// no sign on a zero ("  -012.5" at scale 2 gives "-12.50", "+.5" at scale 0
// gives "0.5"). Blanks alone, and the "*" fill of a value too wide for its
// field, are no value (ckNull). Any other text is declined: none, nothing
// appended.
std::optional<TCanonicalKind> AppendExactDecimal(std::string& out, std::string_view stored,
                                                 std::int32_t scale);
// The digits of a binary float's print as the double read from them prints
// ("-012.500" gives "-12.5"): at most 15 significant digits read back
// exactly, so the shortest digits are the text's own. False, and nothing
// appended, for more digits or a magnitude printed with an exponent.
bool AppendFloatDigits(std::string& out, const TStoredDigits& digits);

void AppendCanonicalFloat(std::string& out, double value);
void AppendIsoDay(std::string& out, int year, int month, int day);

}  // namespace varkelo
