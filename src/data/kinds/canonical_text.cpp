// The canonical texts of numbers, days, times and amounts.
#include "data/kinds/canonical_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace varkelo {

namespace {

// Day numbers (1 = 1 Jan 0001) of the years 1..9999, and the date-times of the same span.
constexpr std::int32_t kLastDayNumber = 3652059;
constexpr double kFirstDate = -693593.0;
constexpr double kBeyondLastDate = 2958466.0;
constexpr std::int32_t kMillisecondsPerDay = 86400000;

void AppendDigits(std::string& out, int value, int width) {
  char text[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(width));
}

void AppendClock(std::string& out, const TTimeParts& time) {
  AppendDigits(out, time.Hour, 2);
  out += ':';
  AppendDigits(out, time.Minute, 2);
  out += ':';
  AppendDigits(out, time.Second, 2);
  if (time.MilliSecond == 0) return;
  out += '.';
  AppendDigits(out, time.MilliSecond, 3);
}

inline bool IsDigitChar(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

bool InCanonicalYears(TDateTime value) {
  // Before 30 Dec 1899 the time of day counts away from zero.
  return std::trunc(value) >= kFirstDate && value < kBeyondLastDate;
}

void AppendIsoDate(std::string& out, TDateTime value) {
  const TDateParts date = DecodeDate(value);
  AppendIsoDay(out, date.Year, date.Month, date.Day);
}

}  // namespace

TCanonicalKind AppendCanonicalDouble(std::string& out, double value) {
  if (std::isfinite(value)) {
    AppendCanonicalFloat(out, value);
    return ckNumber;
  }
  out += std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  return ckNotANumber;
}

TCanonicalKind AppendCanonicalDayNumber(std::string& out, std::int32_t dayNumber) {
  if (dayNumber < 1 || dayNumber > kLastDayNumber) return ckNull;
  AppendIsoDate(out, DayNumberToDate(dayNumber));
  return ckDate;
}

TCanonicalKind AppendCanonicalTimeOfDay(std::string& out, std::int32_t milliseconds) {
  if (milliseconds < 0 || milliseconds >= kMillisecondsPerDay) return ckNull;
  AppendClock(out, DecodeTime(static_cast<double>(milliseconds) / kMillisecondsPerDay));
  return ckTime;
}

TCanonicalKind AppendCanonicalDateTime(std::string& out, TDateTime value) {
  if (!InCanonicalYears(value)) return ckNull;
  AppendIsoDate(out, value);
  out += 'T';
  AppendClock(out, DecodeTime(value));
  return ckDateTime;
}

TCanonicalKind AppendCanonicalDayOrDateTime(std::string& out, TDateTime value) {
  if (!InCanonicalYears(value)) return ckNull;
  if (value != std::floor(value)) return AppendCanonicalDateTime(out, value);
  AppendIsoDate(out, value);
  return ckDate;
}

void AppendCanonicalAmount(std::string& out, std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  if (negative) out += '-';
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, magnitude / 10000).ptr);
  out += '.';
  AppendDigits(out, static_cast<int>(magnitude % 10000), 4);
}

std::optional<TCanonicalKind> AppendExactDecimal(std::string& out, std::string_view stored,
                                                 std::int32_t scale) {
  // One pass over the text, as a reader of a million numbers needs: blanks,
  // a sign, the whole digits (leading zeros skipped), a point, the places.
  const char* end = stored.data() + stored.size();
  const char* p = SkipStoredBlanks(stored.data(), end);
  while (end > p && end[-1] == ' ') --end;
  if (p == end) return ckNull;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  const char* whole = p;
  while (p < end && *p == '0') ++p;
  const char* wholeDigits = p;
  while (p < end && IsDigitChar(*p)) ++p;
  const char* wholeEnd = p;
  const char* fraction = p;
  const char* fractionEnd = p;
  bool point = false;
  if (p < end && *p == '.') {
    point = true;
    fraction = ++p;
    while (p < end && IsDigitChar(*p)) ++p;
    fractionEnd = p;
  }
  if (p != end || (wholeEnd == whole && !point) || (wholeEnd == whole && fraction == fractionEnd)) {
    // dBase fills a field with "*" when the value does not fit it: no value is known.
    if (stored.find('*') != std::string_view::npos &&
        stored.find_first_not_of("*. ") == std::string_view::npos)
      return ckNull;
    return std::nullopt;
  }
  const auto places = static_cast<std::size_t>(std::max(scale, 0));
  while (static_cast<std::size_t>(fractionEnd - fraction) > places && fractionEnd[-1] == '0')
    --fractionEnd;
  bool zero = wholeDigits == wholeEnd;
  for (const char* f = fraction; zero && f < fractionEnd; ++f) zero = *f == '0';
  const auto kept = static_cast<std::size_t>(fractionEnd - fraction);
  const auto write = [&](char* q) {
    if (negative && !zero) *q++ = '-';
    if (wholeDigits == wholeEnd) *q++ = '0';
    for (const char* d = wholeDigits; d < wholeEnd; ++d) *q++ = *d;
    if (kept > 0 || places > 0) {
      *q++ = '.';
      for (const char* f = fraction; f < fractionEnd; ++f) *q++ = *f;
      for (std::size_t pad = kept; pad < places; ++pad) *q++ = '0';
    }
    return q;
  };
  // A sign, a zero and the point besides the digits: made on the stack when
  // they fit, as they do but for very wide fields, and appended at once.
  const std::size_t room = static_cast<std::size_t>(wholeEnd - wholeDigits) + places + kept + 3;
  char small[64];
  if (room <= sizeof small) {
    out.append(small, static_cast<std::size_t>(write(small) - small));
  } else {
    const std::size_t start = out.size();
    out.resize(start + room);
    out.resize(static_cast<std::size_t>(write(out.data() + start) - out.data()));
  }
  return ckNumber;
}

bool AppendFloatDigits(std::string& out, const TStoredDigits& digits) {
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  const std::string_view fraction = WithoutTrailingZeros(digits.Fraction);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  // Below 1e-7 or from 1e21 on the canonical form has an exponent.
  if (significant > 15 || whole.size() > 21 || (whole.empty() && leadingZeros >= 7 && significant))
    return false;
  // Minus zero prints as "-0".
  if (digits.Negative) out += '-';
  if (whole.empty())
    out += '0';
  else
    out.append(whole);
  if (!fraction.empty()) {
    out += '.';
    out.append(fraction);
  }
  return true;
}

void AppendCanonicalFloat(std::string& out, double value) {
  // Fixed notation from 1e-7 up to 1e21, an exponent outside.
  const double magnitude = std::fabs(value);
  const std::chars_format format = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21)
                                       ? std::chars_format::fixed
                                       : std::chars_format::scientific;
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, value, format).ptr;
  const std::string_view digits(text, static_cast<std::size_t>(end - text));
  const std::size_t exponent = digits.find('e');
  if (exponent == std::string_view::npos) {
    out.append(digits);
    return;
  }
  // "1e-08" as "1e-8".
  std::size_t first = exponent + 2;
  while (first + 1 < digits.size() && digits[first] == '0') ++first;
  out.append(digits.substr(0, exponent + 2));
  out.append(digits.substr(first));
}

void AppendIsoDay(std::string& out, int year, int month, int day) {
  AppendDigits(out, year, 4);
  out += '-';
  AppendDigits(out, month, 2);
  out += '-';
  AppendDigits(out, day, 2);
}

}  // namespace varkelo
