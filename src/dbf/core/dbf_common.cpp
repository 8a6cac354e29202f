#include "dbf/core/dbf_common.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/same_text.h"

namespace varkelo {

namespace {

template <typename T>
T IntFromStr(const char* text, int length, T defaultValue) {
  if (text == nullptr || length <= 0) return defaultValue;
  const char* p = text;
  const char* const end = text + length;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return defaultValue;
  // Up to digits10 digits cannot overflow: the common case needs no checks.
  if (end - p <= std::numeric_limits<T>::digits10) {
    T value = 0;
    for (; p < end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) return defaultValue;
      value = static_cast<T>(value * 10 + static_cast<T>(digit));
    }
    return negative ? static_cast<T>(-value) : value;
  }
  // Accumulate negatively so that the minimum value parses without overflow.
  T value = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return defaultValue;
    const T digit = static_cast<T>(*p - '0');
    if (value < (std::numeric_limits<T>::min() + digit) / 10) return defaultValue;
    value = static_cast<T>(value * 10 - digit);
  }
  if (!negative) {
    if (value == std::numeric_limits<T>::min()) return defaultValue;
    value = static_cast<T>(-value);
  }
  return value;
}

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::int32_t GetIntFromStrLength(const char* text, int length, std::int32_t defaultValue) {
  return IntFromStr<std::int32_t>(text, length, defaultValue);
}

std::int64_t GetInt64FromStrLength(const char* text, int length, std::int64_t defaultValue) {
  return IntFromStr<std::int64_t>(text, length, defaultValue);
}

double DbfStrToFloat(const char* text, int length) {
  if (text == nullptr || length <= 0) return 0.0;
  const char* p = text;
  const char* end = text + length;
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // A stored number goes on with a digit or a point (from_chars would also
  // take "inf" and "nan").
  if (p == end || !(IsDigit(*p) || *p == '.')) return 0.0;
  // Up to 15 digits with an optional point: the digits are exact in a double
  // and so is the power of ten, so one division gives the correctly rounded value.
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;
  const char* q = p;
  for (; q < end; ++q) {
    if (IsDigit(*q)) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (*q == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (q == end && digits > 0 && digits <= 15) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double value = static_cast<double>(mantissa);
    if (decimals > 0) value /= kPowersOfTen[decimals];
    return negative ? -value : value;
  }
  double value = 0.0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec != std::errc{} || result.ptr != end) return 0.0;
  return negative ? -value : value;
}

std::optional<TDateTime> DayMSecsToDateTime(std::int64_t dayNumber, std::int64_t mSecs) {
  // Milliseconds outside the day move the value into a neighbouring day.
  const std::int64_t total = dayNumber * kMSecsPerDay + mSecs;
  if (total < kMSecsPerDay || total >= (kMaxDayNumber + 1) * kMSecsPerDay) return std::nullopt;
  const std::int64_t day = total / kMSecsPerDay;
  const double time = static_cast<double>(total % kMSecsPerDay) / static_cast<double>(kMSecsPerDay);
  const TDateTime date = DayNumberToDate(static_cast<std::int32_t>(day));
  // Before 30 Dec 1899 the time of day is counted away from zero.
  return date < 0 ? date - time : date + time;
}

std::optional<TDateTime> BDETimeStampToDateTime(double timeStamp) {
  if (!std::isfinite(timeStamp)) return std::nullopt;
  const double rounded = std::round(timeStamp);
  if (rounded < static_cast<double>(kMSecsPerDay) ||
      rounded >= static_cast<double>((kMaxDayNumber + 1) * kMSecsPerDay))
    return std::nullopt;
  const auto mSecs = static_cast<std::int64_t>(rounded);
  return DayMSecsToDateTime(mSecs / kMSecsPerDay, mSecs % kMSecsPerDay);
}

bool IsAnsiUpperCase(std::string_view text) {
  for (const char c : text)
    if (AnsiUpperChar(c) != c) return false;
  return true;
}

}  // namespace varkelo
