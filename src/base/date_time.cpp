/*
 * Converts calendar dates and clock times to and from the double day count, and back again. A date
 * goes through a day number counted from 1 Jan 0001 and is shifted by kDateDelta, so that 30 Dec
 * 1899 is 0.0. The time is the fraction of a day, counted in milliseconds. DecodeDate computes its
 * answer directly from the day count, using 400-year eras, without looping over years. Now reads
 * the real-time clock and splits it with the local time zone.
 */
#include "base/date_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace varkelo {

namespace {

constexpr double kMillisecondsPerDay = 86'400'000.0;

// Days before 1 Jan of year y since 1 Jan 0001.
std::int64_t DaysBeforeYear(std::int64_t y) {
  const std::int64_t p = y - 1;
  // Counts the leap days up to the end of year y-1. For y = 1899, p = 1898 gives 692770 + 474 - 18
  // + 4 = 693230.
  return p * 365 + p / 4 - p / 100 + p / 400;
}

// Indexed by [leap][month] for months 1..12, and column 0 is unused. Each entry is the number of
// days before the month begins, and the leap row is one higher from March on.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int milliSecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         milliSecond >= 0 && milliSecond < 1000;
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return std::nullopt;
  const std::int64_t dayNumber =
      DaysBeforeYear(year) + kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month] + day;
  // For example, 31 Dec 1899 gives 693230 + 334 + 31 = 693595, and subtracting kDateDelta leaves
  // 1.0.
  return static_cast<double>(dayNumber - kDateDelta);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond) {
  if (!IsValidTime(hour, minute, second, milliSecond)) return std::nullopt;
  return ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + milliSecond) / kMillisecondsPerDay;
}

std::int32_t DateToDayNumber(TDateTime value) {
  // trunc rounds toward zero, so a negative value such as -1.25 keeps day -1; its fraction is read
  // as the time of day.
  return static_cast<std::int32_t>(std::trunc(value)) + kDateDelta;
}

TDateTime DayNumberToDate(std::int32_t dayNumber) {
  return static_cast<double>(static_cast<std::int64_t>(dayNumber) - kDateDelta);
}

TDateParts DecodeDate(TDateTime value) {
  // Civil-from-days on a count whose day 0 is 1 Mar 0000.
  const std::int64_t days = static_cast<std::int64_t>(std::trunc(value)) + kDateDelta + 305;
  // Floor division, so that negative counts fall into the era before. An era is 400 years, which
  // is 146097 days.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp counts months from March: 0 is March and 11 is February.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February fall into the next civil year, because the counted year starts in March.
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

TTimeParts DecodeTime(TDateTime value) {
  const double fraction = std::fabs(value - std::trunc(value));
  // Rounding can give a full day: a fraction just below 1 would turn into hour 24. It is therefore
  // capped at 23:59:59.999.
  auto ms = static_cast<std::int64_t>(std::llround(fraction * kMillisecondsPerDay));
  if (ms >= static_cast<std::int64_t>(kMillisecondsPerDay))
    ms = static_cast<std::int64_t>(kMillisecondsPerDay) - 1;
  TTimeParts parts;
  parts.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.Second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.Minute = static_cast<int>(ms % 60);
  parts.Hour = static_cast<int>(ms / 60);
  return parts;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // A leap second (tm_sec 60) would fail IsValidTime, so it is clamped to 59. Nanoseconds divided
  // by 1,000,000 give 0..999.
  const TDateTime date = *TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const TDateTime time = *TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                                        static_cast<int>(ts.tv_nsec / 1'000'000));
  return date + time;
}

}  // namespace varkelo
