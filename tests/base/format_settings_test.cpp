/*
 * Tests TFormatSettings: the Italian and ISO settings format dates and times, and TryStrToDate
 * reads a date in the short date order and refuses incomplete or impossible ones. The plain C
 * locales give the ISO forms. TakeDateTimePatterns turns strftime date and time patterns into
 * format strings that keep the four-digit year.
 */
#include "base/format_settings.h"

#include <gtest/gtest.h>

#include <clocale>

namespace varkelo {
namespace {

TEST(FormatSettings, FormatsDatesAndTimesInBothForms) {
  const double value = *TryEncodeDate(2024, 3, 5) + *TryEncodeTime(9, 4, 7, 0);
  const TFormatSettings italian = TFormatSettings::Italian();
  const TFormatSettings iso = TFormatSettings::Iso();
  EXPECT_EQ(FormatDateTime(italian.ShortDateFormat, value, italian), "05/03/2024");
  EXPECT_EQ(FormatDateTime(italian.LongTimeFormat, value, italian), "09:04:07");
  EXPECT_EQ(FormatDateTime(iso.ShortDateFormat, value, iso), "2024-03-05");
  // Single letters print without leading zeros, "n" is minutes, and "zzz" prints milliseconds in
  // three digits.
  EXPECT_EQ(FormatDateTime("d/m/yy h:n:s.zzz", value, italian), "5/3/24 9:4:7.000");
}

TEST(FormatSettings, ReadsDatesInTheShortDateOrder) {
  TDateTime value = 0;
  ASSERT_TRUE(TryStrToDate("05/03/2024", TFormatSettings::Italian(), value));
  EXPECT_EQ(value, *TryEncodeDate(2024, 3, 5));
  ASSERT_TRUE(TryStrToDate("2024-03-05", TFormatSettings::Iso(), value));
  EXPECT_EQ(value, *TryEncodeDate(2024, 3, 5));
  // 31 February does not exist, "05/03" has no year, and an empty text has no date, so all three
  // are refused.
  EXPECT_FALSE(TryStrToDate("31/02/2024", TFormatSettings::Italian(), value));
  EXPECT_FALSE(TryStrToDate("05/03", TFormatSettings::Italian(), value));
  EXPECT_FALSE(TryStrToDate("", TFormatSettings::Italian(), value));
}

TEST(FormatSettings, PlainLocalesGiveIsoForms) {
  for (const char* name : {"C", "C.UTF-8"}) {
    // A locale the system lacks is skipped rather than failing the test.
    if (!std::setlocale(LC_ALL, name)) continue;
    const TFormatSettings s = TFormatSettings::FromLocale();
    EXPECT_EQ(s.DecimalSeparator, '.') << name;
    // Serial 0 is the epoch, 1899-12-30, shown in the ISO form.
    EXPECT_EQ(FormatDateTime(s.ShortDateFormat, 0, s), "1899-12-30") << name;
  }
  // Restores the C locale so the locale set in the loop does not leak into later tests.
  std::setlocale(LC_ALL, "C");
}

TEST(FormatSettings, LocalePatternsKeepTheCentury) {
  struct Case {
    const char *date, *time, *expected;
  };
  // en_US writes %m/%d/%y: the century must not be lost on the way to a server.
  const Case cases[] = {{"%m/%d/%y", "%r", "1965-04-12"},  // untranslatable time: unchanged
                        {"%m/%d/%y", "%H:%M:%S", "04/12/1965 09:04:07"},
                        {"%d.%m.%Y", "%T", "12.04.1965 09:04:07"},
                        {"%d/%m/%Y", "%H:%M:%S", "12/04/1965 09:04:07"}};
  const double value = *TryEncodeDate(1965, 4, 12) + *TryEncodeTime(9, 4, 7, 0);
  for (const Case& c : cases) {
    TFormatSettings s = TFormatSettings::Iso();
    s.TakeDateTimePatterns(c.date, c.time);
    const std::string shown =
        FormatDateTime(s.ShortDateFormat, value, s) +
        (std::string(c.time) == "%r" ? "" : " " + FormatDateTime(s.LongTimeFormat, value, s));
    EXPECT_EQ(shown, c.expected) << c.date;
  }
}

}  // namespace
}  // namespace varkelo
