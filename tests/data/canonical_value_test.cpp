// The canonical form of a date-time that may stand for a day: the day form
// when it has no time of day, the date-time form otherwise, none outside
// years 1..9999 (the time of day before 30 Dec 1899 counts away from zero).
#include "data/canonical_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace varkelo {
namespace {

TEST(CanonicalValue, DayOrDateTime) {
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
    EXPECT_EQ(AppendCanonicalDayOrDateTime(c.Value, form), c.Kind) << c.Value;
    EXPECT_EQ(form, c.Form) << c.Value;
  }
}

}  // namespace
}  // namespace varkelo
