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

TEST(ServerIndexes, TagsThatMapOntoColumnsBecomeIndexesAndTheOthersAreSkipped) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x03)
                               .LanguageId(0x57)
                               .ProductionIndex(1)
                               .Field("NAME", 'C', 10)
                               .Field("QTY", 'N', 5)
                               .Field("BORN", 'D', 8)
                               .Record({"Rossi", "5", "20240101"})
                               .WriteTo(folder.Path() / "t.dbf");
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

}  // namespace
}  // namespace varkelo
