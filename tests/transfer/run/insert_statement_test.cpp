// The INSERT text's line layout.
#include "transfer/run/insert_statement.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

TEST(InsertStatement, LineLayout) {
  const struct {
    std::vector<std::string> Names, Literals, Lines;
  } cases[] = {
      {{"A", "B"},
       {"'x'", "'y'"},
       {"insert into T ( ", "A,", "B", ")", "values ( ", "'x',", "'y'", ")"}},
      {{"QTA"}, {"'0'"}, {"insert into T ( ", "QTA", ")", "values ( ", "'0'", ")"}},
      // No fields: the row of the key alone.
      {{}, {}, {"insert into T default values"}},
  };
  for (const auto& c : cases) {
    const TInsertStatement statement("T", c.Names);
    EXPECT_EQ(statement.Text(c.Literals), Joined(c.Lines));
  }
}

TEST(InsertStatement, ReusedForEveryRecord) {
  const TInsertStatement statement("dbo.x", {"A"});
  std::string text = "left over";
  statement.Build({"'1'"}, text);
  EXPECT_EQ(text, "insert into dbo.x ( \r\nA\r\n)\r\nvalues ( \r\n'1'\r\n)");
  statement.Build({"'2'"}, text);
  EXPECT_EQ(text, "insert into dbo.x ( \r\nA\r\n)\r\nvalues ( \r\n'2'\r\n)");
}

}  // namespace
}  // namespace varkelo
