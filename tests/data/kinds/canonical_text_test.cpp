// Canonical forms: a date-time that may stand for a day (the day form when
// it has no time of day, the date-time form otherwise, none outside years
// 1..9999; the time of day before 30 Dec 1899 counts away from zero), exact
// decimals as their stored digits normalised the way a numeric column prints
// them, and currency amounts with their four places.
#include "data/kinds/canonical_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "data/kinds/field_kind_traits.h"

namespace varkelo {
namespace {

TEST(CanonicalText, DayOrDateTime) {
  const struct {
    TDateTime Value;
    TCanonicalKind Kind;
    std::string Form;
  } cases[] = {
      {45351.0, ckDate, "2024-02-29"},
      {0.0, ckDate, "1899-12-30"},
      {45351.5, ckDateTime, "2024-02-29T12:00:00"},
      {-1.25, ckDateTime, "1899-12-29T06:00:00"},
      {-693593.0, ckDate, "0001-01-01"},
      {-693593.5, ckDateTime, "0001-01-01T12:00:00"},
      {-693594.0, ckNull, ""},
      {2958465.0, ckDate, "9999-12-31"},
      {2958466.0, ckNull, ""},
      {1e300, ckNull, ""},
      {std::numeric_limits<double>::quiet_NaN(), ckNull, ""},
      {std::numeric_limits<double>::infinity(), ckNull, ""},
  };
  for (const auto& c : cases) {
    std::string form;
    EXPECT_EQ(AppendCanonicalDayOrDateTime(form, c.Value), c.Kind) << c.Value;
    EXPECT_EQ(form, c.Form) << c.Value;
  }
}

struct TDecimalCase {
  const char* Stored;
  std::int32_t Scale;
  // nullopt: declined; "" with ckNull: no value.
  std::optional<std::string> Canonical;
  TCanonicalKind Kind = ckNumber;
};

TEST(CanonicalText, ExactDecimalsKeepTheirDigitsAndScale) {
  const TDecimalCase cases[] = {
      {"    0.10", 2, "0.10"},
      {"   -0.01", 2, "-0.01"},
      {"    1.50", 2, "1.50"},
      {"     1.5", 2, "1.50"},
      {"  +12.50", 2, "12.50"},
      {" -012.50", 2, "-12.50"},
      {"    -.50", 2, "-0.50"},
      {"     .5 ", 0, "0.5"},
      {"   -0.00", 2, "0.00"},
      {"      -0", 0, "0"},
      {"    12.0", 0, "12"},
      {"    12.5", 0, "12.5"},
      {"  1.2500", 2, "1.25"},
      {"  1.2550", 2, "1.255"},
      {"      5.", 0, "5"},
      {"123456789012345678", 0, "123456789012345678"},
      {"1234567890123456789", 0, "1234567890123456789"},
      {"99999999999999999999", 0, "99999999999999999999"},
      {"12345678901234567.89", 2, "12345678901234567.89"},
      {"0000000000000000.001", 3, "0.001"},
      {"", 2, "", ckNull},
      {"        ", 2, "", ckNull},
      {"********", 2, "", ckNull},
      {"*****.**", 2, "", ckNull},
      {"1e3", 0, std::nullopt},
      {"12,5", 1, std::nullopt},
      {"- 1", 0, std::nullopt},
      {"1.2.3", 0, std::nullopt},
      {"-", 0, std::nullopt},
      {" . ", 0, std::nullopt},
      {"--1", 0, std::nullopt},
      {"12*", 0, std::nullopt},
  };
  for (const TDecimalCase& c : cases) {
    SCOPED_TRACE(std::string("[") + c.Stored + "] scale " + std::to_string(c.Scale));
    TStoredValue stored;
    SetStoredNumber(stored, c.Stored, true, c.Scale);
    const TFormatSettings settings = TFormatSettings::Iso();
    std::string scratch;
    TValueText text;
    const bool taken = FieldKindTraits(ftFloat).Typed.Stored(stored, {settings}, scratch, text);
    if (!c.Canonical) {
      EXPECT_FALSE(taken);
      continue;
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(text.Kind, c.Kind);
    EXPECT_EQ(text.Text, *c.Canonical);
  }
}

TEST(CanonicalText, CurrencyAmountsKeepFourPlaces) {
  const struct {
    std::int64_t Scaled;
    const char* Canonical;
  } cases[] = {
      {15000, "1.5000"},
      {-10000, "-1.0000"},
      {-1, "-0.0001"},
      {0, "0.0000"},
      {50000000000000, "5000000000.0000"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCanonicalAmount(out, c.Scaled);
    EXPECT_EQ(out, c.Canonical);
  }
}

}  // namespace
}  // namespace varkelo
