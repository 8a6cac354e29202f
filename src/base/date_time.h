// Date-time values as the data-access framework keeps them: days since
// 30 December 1899 as a double, the fraction being the time of day. Calendar
// helpers work on the proleptic Gregorian calendar, years 1 to 9999.
#pragma once

#include <cstdint>
#include <optional>

namespace varkelo {

using TDateTime = double;

// Day number of 30 Dec 1899 counted with 1 Jan 0001 as day 1.
inline constexpr std::int32_t kDateDelta = 693594;

struct TDateParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

struct TTimeParts {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int milliSecond);

// Empty when the parts are not a real date of years 1..9999.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond);

// Days counted from 1 Jan 0001 (= 1); the inverse of DateToDayNumber.
std::int32_t DateToDayNumber(TDateTime value);
TDateTime DayNumberToDate(std::int32_t dayNumber);

// Julian day number (days since 1 Jan 4713 BC, noon) as FoxPro and dBase 7 store it.
inline constexpr std::int32_t kJulianDayOf30Dec1899 = 2415019;

TDateParts DecodeDate(TDateTime value);
// Rounded to the nearest millisecond.
TTimeParts DecodeTime(TDateTime value);

// Local date and time of the machine.
TDateTime Now();

}  // namespace varkelo
