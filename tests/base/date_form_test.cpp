// The prepared short date form prints every day as FormatDateTime does, for
// the formats locales give and odd ones, and leaves formats with a time part
// to FormatDateTime.
#include "base/date_form.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

// Each prepared form must give exactly FormatDateTime's text for every day. The output is appended
// after a "<" so the check also fails if Append overwrites the string instead of appending to it.
TEST(DateForm, PrintsAsFormatDateTime) {
  TFormatSettings dots = TFormatSettings::Italian();
  dots.DateSeparator = '.';
  const struct {
    std::string Format;
    TFormatSettings Settings;
  } formats[] = {
      {"dd/mm/yyyy", TFormatSettings::Italian()},
      {"yyyy/mm/dd", TFormatSettings::Iso()},
      {"m/d/yy", TFormatSettings::Italian()},
      {"d.M.yyyy 'г.'", dots},
      {"DD/MM/YYYY", dots},
      {"yyyymmdd", TFormatSettings::Iso()},
      {"dd//mm yyy", TFormatSettings::Iso()},
      {"", TFormatSettings::Iso()},
  };
  // The days cover the first and last dates allowed, a leap day, one-digit months and days, and
  // years of two and three digits, so that padding and the "yy"/"yyy" forms are exercised.
  const TDateParts days[] = {{1, 1, 1},     {9999, 12, 31}, {2024, 2, 29}, {1999, 10, 9},
                             {2000, 1, 10}, {33, 7, 4},     {905, 11, 30}};
  for (const auto& format : formats) {
    // Every format in this table, the uppercase and the empty one included, must be accepted; a
    // missing form stops the test at that format.
    const std::optional<TDateForm> form = TDateForm::Of(format.Format, format.Settings);
    ASSERT_TRUE(form) << format.Format;
    for (const TDateParts& day : days) {
      std::string printed = "<";
      form->Append(printed, day.Year, day.Month, day.Day);
      EXPECT_EQ(printed,
                "<" + FormatDateTime(format.Format, *TryEncodeDate(day.Year, day.Month, day.Day),
                                     format.Settings))
          << format.Format << " " << day.Year << "-" << day.Month << "-" << day.Day;
    }
  }
}

TEST(DateForm, FormatsWithATimePartAreLeftToFormatDateTime) {
  // Hours, seconds and milliseconds make Of return nothing, so callers must fall back to
  // FormatDateTime for these formats.
  for (const char* format : {"dd/mm/yyyy hh:nn", "d/m/yy s", "yyyy zzz"})
    EXPECT_FALSE(TDateForm::Of(format, TFormatSettings::Iso())) << format;
  // The literals are the separators between the fields, here the two dots of "dd.mm.yyyy".
  EXPECT_EQ(TDateForm::Of("dd.mm.yyyy", TFormatSettings::Iso())->Literals(), "..");
}

}  // namespace
}  // namespace varkelo
