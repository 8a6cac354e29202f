// Statement text, literal quoting, date orders and message clean-up: what the
// layer decides without a server.
#include <gtest/gtest.h>

#include "sql/core/sql_dialect.h"
#include "sql/core/sql_error.h"
#include "sql/core/sql_lines.h"
#include "sql/server_family.h"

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

TEST(QuoteLiteral, KeepsEveryCharacterByEachServersRules) {
  struct TCase {
    TSqlDialect Dialect;
    std::string Value;
    std::string Literal;
  };
  const TCase cases[] = {
      {sdPostgreSql, "", "''"},
      {sdPostgreSql, "O'Brien", "'O''Brien'"},
      {sdPostgreSql, "C:\\dati\\file", "'C:\\dati\\file'"},
      {sdPostgreSql, "end\\\r\n", "'end\\\r\n'"},
      {sdMsSql, "O'Brien", "'O''Brien'"},
      {sdMsSql, "C:\\dati\\file", "'C:\\dati\\file'"},
      {sdMsSql, "a\\\r\nb", "'a\\\\\r\n\r\nb'"},
      {sdMsSql, "a\\\nb\\\rc", "'a\\\\\r\n\nb\\\\\r\n\rc'"},
      {sdMsSql, "tail\\", "'tail\\'"},
      {sdMsSql, "'\\'", "'''\\'''"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteLiteral(c.Dialect, c.Value), c.Literal) << c.Value;

  for (const auto dialect : {sdPostgreSql, sdMsSql})
    EXPECT_THROW(QuoteLiteral(dialect, std::string("a\0b", 3)), ESqlError);
}

TEST(ColumnName, QuotedOnlyWhereTheServerNeedsIt) {
  const struct {
    std::string Name;
    std::string PostgreSql;
    std::string MsSql;
  } cases[] = {
      {"NOME", "NOME", "NOME"},
      {"_x1", "_x1", "_x1"},
      {"ORDER", "\"order\"", "[ORDER]"},
      {"desc", "\"desc\"", "[desc]"},
      {"USER", "\"user\"", "[USER]"},
      {"WHEN", "\"when\"", "[WHEN]"},
      {"GROUP", "\"group\"", "[GROUP]"},
      {"KEY", "KEY", "[KEY]"},          // reserved by SQL Server only
      {"LIMIT", "\"limit\"", "LIMIT"},  // reserved by PostgreSQL only
      {"1A", "\"1a\"", "[1A]"},
      {"LENGTH CM", "\"length cm\"", "[LENGTH CM]"},
      {"A\"B]", "\"a\"\"b]\"", "[A\"B]]]"},
      {"CITT\xC3\x80", "\"citt\xC3\x80\"", "[CITT\xC3\x80]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnName(ServerFamily(sdPostgreSql), c.Name), c.PostgreSql) << c.Name;
    EXPECT_EQ(ColumnName(ServerFamily(sdMsSql), c.Name), c.MsSql) << c.Name;
  }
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
