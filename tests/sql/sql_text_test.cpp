// Statement text, date orders and message clean-up: what the layer decides
// without a server.
#include <gtest/gtest.h>

#include "sql/core/date_order.h"
#include "sql/core/sql_error.h"
#include "sql/core/sql_lines.h"

namespace varkelo {
namespace {

TEST(SqlLines, JoinsWithCrLfAndReworksTheLastLine) {
  TSqlLines lines;
  EXPECT_EQ(lines.Text(), "");
  EXPECT_THROW(lines.Last(), ESqlError);
  EXPECT_THROW(lines.SetLast("x"), ESqlError);

  lines.Add("insert into T ( ");
  lines.Add("A,");
  lines.Add("B,");
  lines.SetLast(lines.Last().substr(0, lines.Last().size() - 1));
  lines.Add(")");
  EXPECT_EQ(lines.Count(), 4u);
  EXPECT_EQ(lines[1], "A,");
  EXPECT_THROW(lines[4], ESqlError);
  EXPECT_EQ(lines.Text(), "insert into T ( \r\nA,\r\nB\r\n)");

  lines.Clear();
  lines.Add("");
  lines.Add("");
  EXPECT_EQ(lines.Text(), "\r\n");
}

TEST(DateOrderOf, FollowsTheShortDateFormat) {
  const std::pair<std::string, TDateOrder> cases[] = {
      {"dd/mm/yyyy", doDayMonthYear}, {"d.M.yy", doDayMonthYear},
      {"mm/dd/yyyy", doMonthDayYear}, {"m/d", doMonthDayYear},
      {"yyyy-mm-dd", doYearMonthDay}, {"yyyy/dd/mm", doYearDayMonth},
      {"", doMonthDayYear},
  };
  for (const auto& [format, order] : cases) EXPECT_EQ(DateOrderOf(format), order) << format;
  EXPECT_EQ(DateOrderOf(TFormatSettings::Italian()), doDayMonthYear);
  EXPECT_EQ(DateOrderOf(TFormatSettings::Iso()), doYearMonthDay);
}

TEST(CleanMessage, TrimsAndMasksTheSecret) {
  EXPECT_EQ(CleanMessage("  ERROR:  boom\n\n", "secret"), "ERROR:  boom");
  EXPECT_EQ(CleanMessage("\r\n", ""), "Unknown database error");
  EXPECT_EQ(CleanMessage("db \"x-s3cret-s3cret\" is missing", "s3cret"),
            "db \"x-***-***\" is missing");
  EXPECT_EQ(CleanMessage("a short one: abc", "abc"), "a short one: abc");
}

}  // namespace
}  // namespace varkelo
