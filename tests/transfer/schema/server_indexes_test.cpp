// Server indexes planned from index tags built byte by byte: which keys map
// onto columns, in both dialects, and names that cannot carry SQL.
#include "transfer/schema/server_indexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TTempFolder;

std::string WriteTable(const TTempFolder& folder) {
  return TDbfBuilder(0x03)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 5)
      .Field("BORN", 'D', 8)
      .Record({"Rossi", "5", "20240101"})
      .WriteTo(folder.Path() / "t.dbf");
}

TEST(ServerIndexes, TagsThatMapOntoColumnsBecomeIndexesAndTheOthersAreSkipped) {
  TTempFolder folder;
  const std::string path = WriteTable(folder);
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"NAME", "NAME"})
      .Tag({"KEY", "upper(name)+STR(QTY,5)+DTOS(BORN)", 0x48})
      .Tag({"SUB", "SUBSTR(NAME,1,3)"})
      .Tag({"SUM", "STR(QTY+1,5)"})
      .Tag({"X;DROP", "QTY", 0x20})
      .WriteTo(folder.File("t.mdx"));
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();

  const TServerIndexPlan pg = PlanServerIndexes(ServerFamily(sdPostgreSql), "clienti", table);
  ASSERT_EQ(pg.Indexes.size(), 3u);
  EXPECT_EQ(pg.Indexes[0].Statement, "CREATE INDEX clienti_NAME ON clienti (NAME)");
  EXPECT_EQ(pg.Indexes[0].UniqueStatement, "");
  EXPECT_EQ(pg.Indexes[1].UniqueStatement,
            "CREATE UNIQUE INDEX clienti_KEY ON clienti (upper(NAME) DESC, QTY DESC, BORN DESC)");
  EXPECT_EQ(pg.Indexes[2].Name, "clienti_X_DROP");
  EXPECT_EQ(pg.Indexes[2].UniqueStatement, "CREATE UNIQUE INDEX clienti_X_DROP ON clienti (QTY)");
  ASSERT_EQ(pg.Skipped.size(), 2u);
  EXPECT_EQ(pg.Skipped[0].Tag, "SUB");
  EXPECT_EQ(pg.Skipped[0].Expression, "SUBSTR(NAME,1,3)");
  EXPECT_EQ(pg.Skipped[1].Expression, "STR(QTY+1,5)");

  const TServerIndexPlan ms = PlanServerIndexes(ServerFamily(sdMsSql), "dbo.clienti", table);
  EXPECT_EQ(ms.Indexes[1].Statement,
            "CREATE INDEX dbo_clienti_KEY ON dbo.clienti (NAME DESC, QTY DESC, BORN DESC)");
}

TEST(ServerIndexes, ColumnsMayTakeLongNamesThatKeysMayUseToo) {
  TTempFolder folder;
  const std::string path = WriteTable(folder);
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"BYNAME", "UPPER(NAME)+DTOS(BORN)"})
      .Tag({"LONGQTY", "QTY"})
      .WriteTo(folder.File("t.mdx"));
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
  const std::vector<std::string> columns = {"customer_name", "quantity", "born on"};
  const TServerFamily& family = ServerFamily(sdPostgreSql);

  const TServerIndexPlan plan = PlanServerIndexes(family, "c", table, columns);
  ASSERT_EQ(plan.Indexes.size(), 2u);
  EXPECT_EQ(plan.Indexes[0].Statement,
            "CREATE INDEX c_BYNAME ON c (upper(customer_name), \"born on\")");
  EXPECT_EQ(plan.Indexes[1].Statement, "CREATE INDEX c_LONGQTY ON c (quantity)");

  const auto terms = MapKeyExpression(family, "upper(Customer_Name) + QTY", table, columns);
  ASSERT_TRUE(terms.has_value());
  ASSERT_EQ(terms->size(), 2u);
  EXPECT_EQ((*terms)[0].Column, "customer_name");
  EXPECT_TRUE((*terms)[0].UpperCase);
  EXPECT_EQ((*terms)[1].Column, "quantity");
  EXPECT_FALSE((*terms)[1].UpperCase);
  EXPECT_FALSE(MapKeyExpression(family, "NAME+SUBSTR(QTY,1)", table, columns).has_value());
}

}  // namespace
}  // namespace varkelo
