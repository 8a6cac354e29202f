#include "base/format_settings.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(FormatSettings, FormatsDatesAndTimesInBothForms) {
  const double value = *TryEncodeDate(2024, 3, 5) + *TryEncodeTime(9, 4, 7, 0);
  const TFormatSettings italian = TFormatSettings::Italian();
  const TFormatSettings iso = TFormatSettings::Iso();
  EXPECT_EQ(FormatDateTime(italian.ShortDateFormat, value, italian), "05/03/2024");
  EXPECT_EQ(FormatDateTime(italian.LongTimeFormat, value, italian), "09:04:07");
  EXPECT_EQ(FormatDateTime(iso.ShortDateFormat, value, iso), "2024-03-05");
  EXPECT_EQ(FormatDateTime("d/m/yy h:n:s.zzz", value, italian), "5/3/24 9:4:7.000");
}

TEST(FormatSettings, ReadsDatesInTheShortDateOrder) {
  TDateTime value = 0;
  ASSERT_TRUE(TryStrToDate("05/03/2024", TFormatSettings::Italian(), value));
  EXPECT_EQ(value, *TryEncodeDate(2024, 3, 5));
  ASSERT_TRUE(TryStrToDate("2024-03-05", TFormatSettings::Iso(), value));
  EXPECT_EQ(value, *TryEncodeDate(2024, 3, 5));
  EXPECT_FALSE(TryStrToDate("31/02/2024", TFormatSettings::Italian(), value));
  EXPECT_FALSE(TryStrToDate("05/03", TFormatSettings::Italian(), value));
  EXPECT_FALSE(TryStrToDate("", TFormatSettings::Italian(), value));
}

TEST(FormatSettings, PlainLocaleGivesIsoForms) {
  const TFormatSettings s = TFormatSettings::FromLocale();
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(FormatDateTime(s.ShortDateFormat, 0, s), "1899-12-30");
}

}  // namespace
}  // namespace varkelo
