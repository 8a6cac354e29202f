/*
 * Checks the date serial: days counted from 1899-12-30 as serial 0, encoded and decoded across
 * years 1 to 9999, with impossible dates and times refused, and the time of day stored as the
 * fraction of a day.
 */
#include "base/date_time.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(DateTime, EncodesAndDecodesAcrossTheCalendar) {
  struct Case {
    int y, m, d;
    double serial;
  };
  // Serial 0 is 1899-12-30, so 1900-01-01 is two days later, at 2, and dates before the epoch are
  // negative.
  const Case cases[] = {{1899, 12, 30, 0},   {1900, 1, 1, 2},         {2024, 3, 5, 45356},
                        {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {2000, 2, 29, 36585},
                        {1800, 1, 1, -36522}};
  for (const Case& c : cases) {
    const auto date = TryEncodeDate(c.y, c.m, c.d);
    ASSERT_TRUE(date) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(*date, c.serial);
    const TDateParts parts = DecodeDate(*date);
    EXPECT_EQ(parts.Year, c.y);
    EXPECT_EQ(parts.Month, c.m);
    EXPECT_EQ(parts.Day, c.d);
    EXPECT_EQ(DayNumberToDate(DateToDayNumber(*date)), *date);
  }
  // Day numbers count 0001-01-01 as day 1, and converting a serial to a day number and back must
  // give the same serial.
  EXPECT_EQ(DateToDayNumber(*TryEncodeDate(1, 1, 1)), 1);
}

TEST(DateTime, RefusesDatesThatDoNotExist) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2023, 4, 31));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0));
}

TEST(DateTime, TimeOfDayRoundsToMilliseconds) {
  const double value = *TryEncodeDate(2024, 3, 5) + *TryEncodeTime(13, 45, 7, 250);
  const TTimeParts t = DecodeTime(value);
  EXPECT_EQ(t.Hour, 13);
  EXPECT_EQ(t.Minute, 45);
  EXPECT_EQ(t.Second, 7);
  EXPECT_EQ(t.MilliSecond, 250);
  // Before 1899 the fraction still counts forward from midnight.
  const TTimeParts before = DecodeTime(-1.25);
  EXPECT_EQ(before.Hour, 6);
  // The day comes from the integer part, -1, which is 1899-12-29, and the hour from the fraction
  // 0.25 × 24 = 6, taken forward from that midnight.
  EXPECT_EQ(DecodeDate(-1.25).Day, 29);
}

}  // namespace
}  // namespace varkelo
