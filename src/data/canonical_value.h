// A field value in one canonical form, whatever reads it: the record export
// prints these forms and the typed destination sends them, so a value looks
// the same on the screen and on the server. Exact decimals (numbers kept as
// decimal digits, and amounts kept as ten-thousandths) as their digits with
// their scale, the way a numeric column prints them ("1.50", "-0.01",
// "12.0000"); other numbers as the shortest digits that read back as the same
// double (JavaScript's way of printing); dates as YYYY-MM-DD, date-times as
// YYYY-MM-DDTHH:MM:SS[.fff], booleans as true/false, text and bytes as they
// are stored. This is the one place that decides a value's canonical text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "data/kinds/field_kind_traits.h"

namespace varkelo {

class TField;

enum TCanonicalKind : std::uint8_t {
  ckNull,
  // Bytes in the table's code page.
  ckText,
  ckNumber,
  // "NaN", "Infinity" or "-Infinity": a double that is no number.
  ckNotANumber,
  ckBoolean,
  ckDate,
  ckTime,
  ckDateTime,
  ckBinary,
};

// Appends the canonical form of a value in its native layout (data/field.h);
// `size` is the field's size for text and byte layouts. Days and date-times
// outside years 1..9999 have none (ckNull, nothing appended). Blob layouts
// are not read here.
TCanonicalKind AppendCanonicalValue(TValueLayout layout, const void* native, std::int32_t size,
                                    std::string& out);

// The current value of a field in canonical form, blob contents included.
TCanonicalKind CanonicalValue(const TField& field, std::string& out);

// The canonical form of a number stored as decimal digits with `scale`
// places after the point: blanks around it and a "+" dropped, no leading
// zeros before the point but one, the places padded with zeros up to the
// scale and zeros beyond it dropped, no sign on a zero ("  -012.5" at scale 2
// gives "-12.50", "+.5" at scale 0 gives "0.5"). Blanks alone, and the "*"
// fill of a value too wide for its field, are no value (ckNull). Any other
// text is declined: nullopt, nothing appended.
std::optional<TCanonicalKind> AppendCanonicalDecimal(std::string_view stored, std::int32_t scale,
                                                     std::string& out);
// The same written at `out`, which has CanonicalDecimalRoom bytes of room,
// and moved past what was written (nothing for no value or a declined text).
std::optional<TCanonicalKind> WriteCanonicalDecimal(std::string_view stored, std::int32_t scale,
                                                    char*& out);
inline std::size_t CanonicalDecimalRoom(std::string_view stored, std::int32_t scale) {
  return stored.size() + static_cast<std::size_t>(scale > 0 ? scale : 0) + 3;
}

// A date-time that may stand for a day alone, as an expression's dates and
// date-times share one type: the day form (ckDate) when it has no time of
// day, the date-time form otherwise; ckNull outside years 1..9999.
TCanonicalKind AppendCanonicalDayOrDateTime(TDateTime value, std::string& out);

// The pieces of the forms, for readers that take a value from its stored text.
void AppendCanonicalFloat(std::string& out, double value);
void AppendIsoDay(std::string& out, int year, int month, int day);

}  // namespace varkelo
