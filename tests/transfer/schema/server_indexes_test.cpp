// Server indexes planned from index tags built byte by byte: which keys and
// FOR clauses map onto columns, in both families, typed or not, and names and
// clauses that cannot carry SQL.
#include "transfer/schema/server_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "sql/families/family_registry.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCdxBuilder;
using test::TCdxTag;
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

  const TServerIndexPlan pg = PlanServerIndexes(*ServerFamilyOf("postgresql"), "clienti", table);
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

  const TServerIndexPlan ms = PlanServerIndexes(*ServerFamilyOf("mssql"), "dbo.clienti", table);
  EXPECT_EQ(ms.Indexes[1].Statement,
            "CREATE INDEX dbo_clienti_KEY ON dbo.clienti (NAME DESC, QTY DESC, BORN DESC)");
}

TEST(ServerIndexes, ForClausesThatMapOntoColumnsMakePartialIndexes) {
  // Each clause with what follows the statement, by family and typing: none
  // where the tag is skipped.
  const struct {
    const char* For;
    const char* PgPlain;
    const char* PgTyped;
    const char* MsPlain;
    const char* MsTyped;
  } cases[] = {
      {"!DELETED()", "", "", "", ""},
      {".NOT. DELETED() AND QTY > 0", " WHERE QTY > 0", " WHERE QTY > 0", nullptr,
       " WHERE QTY > 0"},
      {"NOT DELETED() .and. 10 <= QTY", " WHERE QTY >= 10", " WHERE QTY >= 10", nullptr,
       " WHERE QTY >= 10"},
      {"QTY # -1 AND QTY==2", " WHERE QTY <> -1 AND QTY = 2", " WHERE QTY <> -1 AND QTY = 2",
       nullptr, " WHERE QTY <> -1 AND QTY = 2"},
      // Numbers kept as text compare as text.
      {"PRICE >= 1.5", nullptr, " WHERE PRICE >= 1.5", nullptr, " WHERE PRICE >= 1.5"},
      // The rows of a bare DELETED() are never copied.
      {"DELETED()", nullptr, nullptr, nullptr, nullptr},
      {"NAME = 'A'", nullptr, nullptr, nullptr, nullptr},
      {"QTY > 0 OR QTY < 0", nullptr, nullptr, nullptr, nullptr},
      {"QTY > 0; DROP TABLE t", nullptr, nullptr, nullptr, nullptr},
      {"QTY #= 1", nullptr, nullptr, nullptr, nullptr},
      {"!(QTY > 0)", nullptr, nullptr, nullptr, nullptr},
      {"EMPTY(NAME)", nullptr, nullptr, nullptr, nullptr},
      {"NOPE > 1", nullptr, nullptr, nullptr, nullptr},
      {"QTY > 1.2.3", nullptr, nullptr, nullptr, nullptr},
  };
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x30)
                               .LanguageId(0x03)
                               .ProductionIndex(1)
                               .Field("NAME", 'C', 10)
                               .Field("QTY", 'I', 4)
                               .Field("PRICE", 'N', 8, 2)
                               .WriteTo(folder.Path() / "t.dbf");
  TCdxBuilder cdx;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    cdx.Tag(TCdxTag("T" + std::to_string(i), i % 2 == 0 ? "QTY" : "BINTOC(QTY)")
                .WithFor(cases[i].For)
                .WithKeyLength(4));
  cdx.WriteTo(folder.File("t.cdx"));
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();

  const struct {
    std::string_view Kind;
    TColumnTyping Typing;
  } plans[] = {
      {"postgresql", ctPlain}, {"postgresql", ctTyped}, {"mssql", ctPlain}, {"mssql", ctTyped}};
  for (std::size_t p = 0; p < std::size(plans); ++p) {
    const TServerIndexPlan plan =
        PlanServerIndexes(*ServerFamilyOf(plans[p].Kind), "t", table, plans[p].Typing);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(std::to_string(p) + ": " + cases[i].For);
      const std::string tag = "T" + std::to_string(i);
      const char* expected[] = {cases[i].PgPlain, cases[i].PgTyped, cases[i].MsPlain,
                                cases[i].MsTyped};
      const auto index = std::find_if(plan.Indexes.begin(), plan.Indexes.end(),
                                      [&](const TServerIndex& x) { return x.Tag == tag; });
      const auto skipped = std::find_if(plan.Skipped.begin(), plan.Skipped.end(),
                                        [&](const TSkippedTag& x) { return x.Tag == tag; });
      if (expected[p] == nullptr) {
        EXPECT_EQ(index, plan.Indexes.end());
        ASSERT_NE(skipped, plan.Skipped.end());
        EXPECT_EQ(skipped->Expression,
                  std::string(i % 2 == 0 ? "QTY" : "BINTOC(QTY)") + " FOR " + cases[i].For);
      } else {
        ASSERT_NE(index, plan.Indexes.end());
        EXPECT_EQ(index->Statement, "CREATE INDEX t_" + tag + " ON t (QTY)" + expected[p]);
      }
    }
  }
}

TEST(ServerIndexes, KeysAndForClausesMayNameTheLongNamesTheColumnsTake) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x30)
                               .LanguageId(0x03)
                               .ProductionIndex(1)
                               .Field("CUSTOMER_N", 'C', 10)
                               .Field("QTY", 'I', 4)
                               .Field("BORN", 'D', 8)
                               .WriteTo(folder.Path() / "t.dbf");
  TCdxBuilder()
      .Tag(TCdxTag("BYNAME", "UPPER(customer_name)+DTOS(BORN)").WithKeyLength(18))
      .Tag(TCdxTag("LONGQTY", "quantity").WithFor("quantity > 0 AND !DELETED()").WithKeyLength(4))
      .Tag(TCdxTag("SHORT", "QTY").WithFor("QTY <> 1").AsCandidate().WithKeyLength(4))
      .WriteTo(folder.File("t.cdx"));
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
  const std::vector<std::string> columns = {"customer_name", "quantity", "born on"};
  const TServerFamily& family = *ServerFamilyOf("postgresql");

  const TServerIndexPlan plan = PlanServerIndexes(family, "c", table, ctTyped, columns);
  ASSERT_EQ(plan.Indexes.size(), 3u);
  EXPECT_EQ(plan.Indexes[0].Statement,
            "CREATE INDEX c_BYNAME ON c (upper(customer_name), \"born on\")");
  EXPECT_EQ(plan.Indexes[1].Statement, "CREATE INDEX c_LONGQTY ON c (quantity) WHERE quantity > 0");
  EXPECT_EQ(plan.Indexes[2].UniqueStatement,
            "CREATE UNIQUE INDEX c_SHORT ON c (quantity) WHERE quantity <> 1");
  TServerIndex byName = plan.Indexes[0];
  MakeUniqueIndex(family, byName, "c");
  EXPECT_EQ(byName.UniqueStatement,
            "CREATE UNIQUE INDEX c_BYNAME ON c (upper(customer_name), \"born on\")");

  const auto terms = MapKeyExpression(family, "upper(Customer_Name) + QTY", table, columns);
  ASSERT_TRUE(terms.has_value());
  ASSERT_EQ(terms->size(), 2u);
  EXPECT_EQ((*terms)[0].Column, "customer_name");
  EXPECT_TRUE((*terms)[0].UpperCase);
  EXPECT_EQ((*terms)[1].Column, "quantity");
  EXPECT_FALSE((*terms)[1].UpperCase);
  EXPECT_FALSE(MapKeyExpression(family, "customer_name+SUBSTR(QTY,1)", table, columns));
  EXPECT_FALSE(MapKeyExpression(family, "customer", table, columns));
}

}  // namespace
}  // namespace varkelo
