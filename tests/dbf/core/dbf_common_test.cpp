/*
 * Checks the shared text, byte-order and date helpers that fields are read with. Numeric text is
 * parsed from a pointer and a length, so no terminator is needed, and a fallback value comes back
 * whenever the text is not one valid number. Float text takes only a period as its decimal point
 * and must match std::from_chars exactly. Date helpers turn day numbers, milliseconds and time
 * stamps into TDateTime values and answer empty outside the calendar.
 */
#include "dbf/core/dbf_common.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace varkelo {
namespace {

// Leading blanks and one sign are accepted; trailing blanks and fractions are not. The value must
// also fit 32 bits, so 2147483648 falls back to -1 while -2147483648 still fits.
TEST(DbfCommon, IntegerTextTakesOnlyWholeSignedNumbers) {
  struct Case {
    std::string text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"42", 42},         {"  -7", -7},
      {"+15", 15},        {"", -1},
      {"   ", -1},        {"12.5", -1},
      {"12 ", -1},        {"1a", -1},
      {"-", -1},          {"2147483647", 2147483647},
      {"2147483648", -1}, {"-2147483648", -2147483648LL},
      {"00012", 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetIntFromStrLength(c.text.data(), static_cast<int>(c.text.size()), -1), c.expected)
        << '"' << c.text << '"';
}

// The 19-digit maximum parses. 2^64, which lies beyond both the signed and unsigned range, yields
// the fallback 0 instead of wrapping.
TEST(DbfCommon, LargeIntegerTextStaysInSixtyFourBits) {
  const std::string max = "9223372036854775807";
  const std::string over = "18446744073709551616";
  const std::string min = "-9223372036854775808";
  EXPECT_EQ(GetInt64FromStrLength(max.data(), 19, 0), INT64_MAX);
  EXPECT_EQ(GetInt64FromStrLength(over.data(), 20, 0), 0);
  EXPECT_EQ(GetInt64FromStrLength(min.data(), 20, 0), INT64_MIN);
}

TEST(DbfCommon, LengthBoundsTheText) {
  // Only the given characters count, whatever follows them in memory.
  const char text[] = "1234xyz";
  EXPECT_EQ(GetIntFromStrLength(text, 4, 0), 1234);
  EXPECT_EQ(GetIntFromStrLength(text, 2, 0), 12);
  EXPECT_EQ(DbfStrToFloat("12.5xyz", 4), 12.5);
}

TEST(DbfCommon, FloatTextIgnoresTheLocale) {
  struct Case {
    std::string text;
    double expected;
  };
  // Unlike integer text, blanks may surround the number. A comma, inf, nan, a doubled sign, a
  // second point, an overflowing exponent, an empty text and a lone sign or point all give 0.0.
  const Case cases[] = {
      {"12.50", 12.5},
      {"  -0.25 ", -0.25},
      {"+3", 3.0},
      {".5", 0.5},
      {"1E3", 1000.0},
      {"1,5", 0.0},
      {"abc", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"", 0.0},
      {"-", 0.0},
      {"1e999", 0.0},
      {"5.", 5.0},
      {"0.1", 0.1},
      {"+-5", 0.0},
      {"1.2.3", 0.0},
      {".", 0.0},
      {"-0.00", -0.0},
      {"123456789012.345", 123456789012.345},      // 15 digits
      {"1234567890123.4567", 1234567890123.4567},  // more: the general conversion
      {"0.30000000000000004", 0.30000000000000004},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DbfStrToFloat(c.text.data(), static_cast<int>(c.text.size())), c.expected)
        << '"' << c.text << '"';
}

TEST(DbfCommon, ShortDecimalsRoundLikeTheGeneralConversion) {
  // The fixed seed draws the same 200000 strings on each run. Each has 1 to 15 digits, a point
  // anywhere (either end included) and a minus half the time.
  std::mt19937_64 random(20240229);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    text.insert(random() % (text.size() + 1), ".");
    if (random() % 2 != 0) text.insert(0, "-");
    double expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(DbfStrToFloat(text.data(), static_cast<int>(text.size())), expected) << text;
  }
}

TEST(DbfCommon, ByteOrderHelpers) {
  const unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(LoadU16LE(bytes), 0x3412u);
  EXPECT_EQ(LoadU16BE(bytes), 0x1234u);
  EXPECT_EQ(LoadU32LE(bytes), 0x78563412u);
  EXPECT_EQ(LoadU32BE(bytes), 0x12345678u);
  EXPECT_EQ(LoadU64BE(bytes), 0x123456789ABCDEF0ull);
  EXPECT_EQ(LoadU64LE(bytes), 0xF0DEBC9A78563412ull);
  EXPECT_EQ(SwapIntBE(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapIntLE(0x11223344u), 0x11223344u);
}

TEST(DbfCommon, DayAndMillisecondsBecomeDateTimesWithinTheCalendar) {
  const TDateTime noon1900 = *TryEncodeDate(1900, 1, 1) + 0.5;
  // 43,200,000 ms is half a day, so noon on the first day of 1900 is that date plus 0.5.
  EXPECT_DOUBLE_EQ(*DayMSecsToDateTime(DateToDayNumber(*TryEncodeDate(1900, 1, 1)), 43'200'000),
                   noon1900);
  // Before 30 Dec 1899 the time of day counts away from zero.
  const TDateTime early =
      *DayMSecsToDateTime(DateToDayNumber(*TryEncodeDate(1800, 6, 1)), 21'600'000);
  EXPECT_EQ(DecodeDate(early).Year, 1800);
  EXPECT_EQ(DecodeTime(early).Hour, 6);
  EXPECT_TRUE(DayMSecsToDateTime(1, 0).has_value());
  EXPECT_FALSE(DayMSecsToDateTime(0, 0).has_value());
  EXPECT_TRUE(DayMSecsToDateTime(kMaxDayNumber, kMSecsPerDay - 1).has_value());
  EXPECT_FALSE(DayMSecsToDateTime(kMaxDayNumber + 1, 0).has_value());
}

TEST(DbfCommon, TimeStampsCountMillisecondsFromYearOne) {
  const std::int64_t day = DateToDayNumber(*TryEncodeDate(2024, 2, 29));
  // Whole days in milliseconds plus one hour and 500 ms, so decoding gives the 29th, hour 1,
  // millisecond 500.
  const double stamp = static_cast<double>(day * kMSecsPerDay + 3'600'000 + 500);
  const TDateTime value = *BDETimeStampToDateTime(stamp);
  EXPECT_EQ(DecodeDate(value).Day, 29);
  EXPECT_EQ(DecodeTime(value).Hour, 1);
  EXPECT_EQ(DecodeTime(value).MilliSecond, 500);
  EXPECT_FALSE(BDETimeStampToDateTime(0.0).has_value());
  EXPECT_FALSE(BDETimeStampToDateTime(-5.0).has_value());
  EXPECT_FALSE(BDETimeStampToDateTime(1e300).has_value());
  EXPECT_FALSE(BDETimeStampToDateTime(NAN).has_value());
}

TEST(DbfCommon, FileNamesTestUpperCaseByCodePage1252) {
  // Digits, underscore and period are not lower case, so they pass.
  EXPECT_TRUE(IsAnsiUpperCase("DATA.DBF"));
  EXPECT_FALSE(IsAnsiUpperCase("DATA.dbf"));
  EXPECT_TRUE(IsAnsiUpperCase("123_.DBF"));
}

}  // namespace
}  // namespace varkelo
