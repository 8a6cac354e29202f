// Literals and column names as each family spells them: every character kept
// by the server's own rules, names quoted only where the server needs it.
#include <gtest/gtest.h>

#include <string>

#include "sql/core/sql_error.h"
#include "sql/families/column_naming.h"
#include "sql/families/family_registry.h"

namespace varkelo {
namespace {

const TServerFamily& PostgreSql() {
  return *ServerFamilyOf("postgresql");
}

const TServerFamily& MsSql() {
  return *ServerFamilyOf("mssql");
}

TEST(FamilyText, QuoteLiteralKeepsEveryCharacterByEachServersRules) {
  struct TCase {
    const TServerFamily& Family;
    std::string Value;
    std::string Literal;
  };
  const TCase cases[] = {
      {PostgreSql(), "", "''"},
      {PostgreSql(), "O'Brien", "'O''Brien'"},
      {PostgreSql(), "C:\\dati\\file", "'C:\\dati\\file'"},
      {PostgreSql(), "end\\\r\n", "'end\\\r\n'"},
      {MsSql(), "O'Brien", "'O''Brien'"},
      {MsSql(), "C:\\dati\\file", "'C:\\dati\\file'"},
      {MsSql(), "a\\\r\nb", "'a\\\\\r\n\r\nb'"},
      {MsSql(), "a\\\nb\\\rc", "'a\\\\\r\n\nb\\\\\r\n\rc'"},
      {MsSql(), "tail\\", "'tail\\'"},
      {MsSql(), "'\\'", "'''\\'''"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Family.QuoteLiteral(c.Value), c.Literal) << c.Value;

  for (const TServerFamily* family : ServerFamilies())
    EXPECT_THROW(family->QuoteLiteral(std::string("a\0b", 3)), ESqlError) << family->Name();
}

TEST(FamilyText, BinaryLiteralCarriesEveryByte) {
  const std::string bytes("\x00\x0a\xff'\\", 5);
  EXPECT_EQ(PostgreSql().BinaryLiteral(bytes), "'\\x000aff275c'::bytea");
  EXPECT_EQ(PostgreSql().BinaryLiteral(""), "'\\x'::bytea");
  EXPECT_EQ(MsSql().BinaryLiteral(bytes), "0x000AFF275C");
  EXPECT_EQ(MsSql().BinaryLiteral(""), "0x");
}

TEST(FamilyText, ColumnNameQuotedOnlyWhereTheServerNeedsIt) {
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
    EXPECT_EQ(ColumnName(PostgreSql(), c.Name), c.PostgreSql) << c.Name;
    EXPECT_EQ(ColumnName(MsSql(), c.Name), c.MsSql) << c.Name;
  }
}

}  // namespace
}  // namespace varkelo
