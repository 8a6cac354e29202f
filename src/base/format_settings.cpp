/*
 * Builds regional settings, from fixed presets or from the process locale, and uses them to print
 * date-times through token formats and to read short dates back. The locale path turns the C
 * library's strftime patterns into the same tokens. It then puts '/' and ':' in place of the
 * locale's separators, so the separator characters live only in DateSeparator and TimeSeparator.
 * FormatDateTime and TryStrToDate both depend on ShortDateFormat, and both read its tokens as runs
 * of one letter without regard to ASCII case.
 */
#include "base/format_settings.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <vector>

#include "base/ascii_case.h"

namespace varkelo {

namespace {

// Pads with leading zeros up to the width, so (7, 2) gives "07". A longer number is never cut.
// Sixteen characters hold any int.
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out.push_back('0');
  out.append(digits, end);
}

// "yyYY" is one run of 4. pos must lie inside the format.
std::size_t RunLength(const std::string& format, std::size_t pos) {
  std::size_t end = pos;
  const char c = AsciiLower(format[pos]);
  while (end < format.size() && AsciiLower(format[end]) == c) ++end;
  return end - pos;
}

// Translates a strftime pattern ("%d/%m/%Y") into our tokens; empty when it
// uses anything we do not know.
std::string TranslateStrftime(const char* pattern) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    // A trailing '%' meets the terminating zero, which falls to the default case and gives an
    // empty result.
    switch (*++p) {
      case 'd':
        out += "dd";
        break;
      // %e pads the day with a space; the d token prints it without padding.
      case 'e':
        out += "d";
        break;
      case 'm':
        out += "mm";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'y':
        // A two-digit year would send 1965 and 2065 alike to the server.
        out += "yyyy";
        break;
      case 'H':
        out += "hh";
        break;
      case 'M':
        out += "nn";
        break;
      case 'S':
        out += "ss";
        break;
      case 'T':
        out += "hh:nn:ss";
        break;
      case 'F':
        out += "yyyy-mm-dd";
        break;
      default:
        return {};
    }
  }
  return out;
}

// Returns the first character of the format that is in candidates, or 0 when there is none. For
// "dd.mm.yyyy" with "/-." that is '.'.
char FirstSeparator(const std::string& format, const char* candidates) {
  for (const char c : format)
    if (std::strchr(candidates, c)) return c;
  return 0;
}

}  // namespace

TFormatSettings TFormatSettings::Iso() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.DateSeparator = '-';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "yyyy/mm/dd";
  s.LongTimeFormat = "hh:nn:ss";
  return s;
}

TFormatSettings TFormatSettings::Italian() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongTimeFormat = "hh:nn:ss";
  return s;
}

TFormatSettings TFormatSettings::FromLocale() {
  TFormatSettings s = Iso();
  // Passing nullptr only asks for the current locale name; it changes nothing.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  const char* time = std::setlocale(LC_TIME, nullptr);
  // C.UTF-8 is the plain locale too, only with another character set.
  const auto isPlain = [](const char* name) {
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
  };
  if (!isPlain(numeric)) {
    const char* radix = nl_langinfo(RADIXCHAR);
    // A decimal separator longer than one byte leaves '.' in place.
    if (radix && std::strlen(radix) == 1) s.DecimalSeparator = radix[0];
  }
  if (!isPlain(time)) s.TakeDateTimePatterns(nl_langinfo(D_FMT), nl_langinfo(T_FMT));
  return s;
}

void TFormatSettings::TakeDateTimePatterns(const char* datePattern, const char* timePattern) {
  const std::string date = TranslateStrftime(datePattern);
  const std::string clock = TranslateStrftime(timePattern);
  const char dateSep = FirstSeparator(date, "/-.");
  const char timeSep = FirstSeparator(clock, ":.");
  // Both patterns must translate and each must contain a separator, otherwise nothing changes.
  // "%Y%m%d", for example, has no separator and keeps the ISO forms.
  if (date.empty() || !dateSep || clock.empty() || !timeSep) return;
  DateSeparator = dateSep;
  TimeSeparator = timeSep;
  ShortDateFormat = date;
  LongTimeFormat = clock;
  for (char& c : ShortDateFormat)
    if (c == dateSep) c = '/';
  for (char& c : LongTimeFormat)
    if (c == timeSep) c = ':';
}

std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings) {
  const TDateParts date = DecodeDate(value);
  const TTimeParts time = DecodeTime(value);
  std::string out;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = AsciiLower(format[pos]);
    const std::size_t run = RunLength(format, pos);
    switch (c) {
      case 'd':
        AppendNumber(out, date.Day, run >= 2 ? 2 : 1);
        break;
      case 'm':
        AppendNumber(out, date.Month, run >= 2 ? 2 : 1);
        break;
      case 'y':
        // "y" and "yy" print year % 100 with two digits; three or more y's print four.
        if (run >= 3)
          AppendNumber(out, date.Year, 4);
        else
          AppendNumber(out, date.Year % 100, 2);
        break;
      case 'h':
        AppendNumber(out, time.Hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        AppendNumber(out, time.Minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, time.Second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        // "z" and "zz" print the milliseconds without padding (45 gives "45"), while "zzz" gives
        // "045".
        AppendNumber(out, time.MilliSecond, run >= 3 ? 3 : 1);
        break;
      case '/':
        out.append(run, settings.DateSeparator);
        break;
      case ':':
        out.append(run, settings.TimeSeparator);
        break;
      default:
        // Any other character, letters included, is copied as it stands.
        out.append(format, pos, run);
        break;
    }
    pos += run;
  }
  return out;
}

bool TryStrToDate(const std::string& text, const TFormatSettings& settings, TDateTime& value) {
  std::vector<int> numbers;
  std::vector<int> widths;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  while (p < end) {
    int number = 0;
    // from_chars accepts a '-', so negative numbers are refused separately. A number too large for
    // int fails with a non-zero ec.
    const auto [next, ec] = std::from_chars(p, end, number);
    if (ec != std::errc() || number < 0) return false;
    numbers.push_back(number);
    widths.push_back(static_cast<int>(next - p));
    p = next;
    // After each number, either DateSeparator or any of "/-." is taken, so mixed separators such
    // as "1/2-2024" are read. The first other character ends the loop.
    if (p < end && (*p == settings.DateSeparator || std::strchr("/-.", *p)))
      ++p;
    else
      break;
  }
  while (p < end && *p == ' ') ++p;
  // Exactly three numbers are needed, followed by nothing but spaces.
  if (p != end || numbers.size() != 3) return false;
  // The order of day, month and year follows the short date format.
  int order[3] = {0, 1, 2};
  int found = 0;
  for (const char c : settings.ShortDateFormat) {
    const char lower = AsciiLower(c);
    const int role = lower == 'y' ? 0 : lower == 'm' ? 1 : lower == 'd' ? 2 : -1;
    if (role < 0 || found >= 3) continue;
    bool seen = false;
    for (int i = 0; i < found; ++i) seen = seen || order[i] == role;
    if (!seen) order[found++] = role;
  }
  // A short date format that lacks any of y, m or d cannot read dates.
  if (found != 3) return false;
  int year = 0, month = 0, day = 0;
  for (int i = 0; i < 3; ++i) {
    if (order[i] == 0) {
      year = numbers[i];
      // Two digits as written use a window: "49" becomes 2049, "50" becomes 1950, and "05" becomes
      // 2005. Three or more digits are taken as they stand, so "049" is year 49.
      if (widths[i] <= 2) year += year < 50 ? 2000 : 1900;
    } else if (order[i] == 1) {
      month = numbers[i];
    } else {
      day = numbers[i];
    }
  }
  // TryEncodeDate rejects days that do not exist, such as 31/02, and years outside 1..9999.
  const auto date = TryEncodeDate(year, month, day);
  if (!date) return false;
  value = *date;
  return true;
}

}  // namespace varkelo
