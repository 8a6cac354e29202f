// Regional settings the text forms follow: decimal separator, short date and
// long time. Built from the process locale once at start; tests set them
// explicitly and never depend on the machine's locale.
#pragma once

#include <string>

#include "base/date_time.h"

namespace varkelo {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  // Tokens: d dd m mm yy yyyy (date), h hh n nn s ss z zzz (time); '/' and ':'
  // stand for the date and time separators.
  std::string ShortDateFormat = "yyyy/mm/dd";
  std::string LongTimeFormat = "hh:nn:ss";

  // The ISO forms every server parses: ".", yyyy-mm-dd, hh:nn:ss.
  static TFormatSettings Iso();
  // Italian Windows: ",", dd/mm/yyyy, hh:nn:ss.
  static TFormatSettings Italian();
  // From LC_NUMERIC and LC_TIME of the process; the C/POSIX locale, or one
  // whose formats cannot be translated, gives the ISO forms.
  static TFormatSettings FromLocale();

  // Takes the strftime date and time patterns of a locale ("%d/%m/%Y",
  // "%H:%M:%S"); patterns it cannot translate leave the settings unchanged.
  void TakeDateTimePatterns(const char* datePattern, const char* timePattern);
};

// Formats a date-time with the tokens above.
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings);

// Reads a date written in the settings' short date order, with any of "/-." as
// separator; false when the text is not a real date.
bool TryStrToDate(const std::string& text, const TFormatSettings& settings, TDateTime& value);

}  // namespace varkelo
