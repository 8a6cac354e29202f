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

void AppendExactDecimal(std::string& out, const TStoredDigits& digits, std::int32_t scale) {
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  const auto places = static_cast<std::size_t>(std::max(scale, 0));
  std::string_view fraction = digits.Fraction;
  while (fraction.size() > places && fraction.back() == '0') fraction.remove_suffix(1);
  const bool zero = whole.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  // Written in place: a sign, a zero, the point and the places besides the digits.
  const std::size_t start = out.size();
  out.resize(start + whole.size() + std::max(fraction.size(), places) + 3);
  char* q = out.data() + start;
  if (digits.Negative && !zero) *q++ = '-';
  if (whole.empty()) *q++ = '0';
  q = std::copy(whole.begin(), whole.end(), q);
  if (!fraction.empty() || places > 0) {
    *q++ = '.';
    q = std::copy(fraction.begin(), fraction.end(), q);
    for (std::size_t pad = fraction.size(); pad < places; ++pad) *q++ = '0';
  }
  out.resize(static_cast<std::size_t>(q - out.data()));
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
