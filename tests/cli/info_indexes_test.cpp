// `varkelo-cli info` lists the production index's tags, built byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TTempFolder;

TEST(InfoIndexes, ListsTheTagsWithTheirKeys) {
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .ProductionIndex(1)
                                .Field("NAME", 'C', 10)
                                .Field("QTY", 'N', 5)
                                .Record({"Rossi", "5"})
                                .WriteTo(folder.Path() / "t.dbf");
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"NAME", "UPPER(NAME)"})
      .Tag({"QTY", "STR(QTY,5)+NAME", 0x48})
      .WriteTo(folder.File("t.mdx"));
  const test::TCliRun run = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"indexes\":["
                         "{\"name\":\"NAME\",\"expression\":\"UPPER(NAME)\",\"descending\":false,"
                         "\"unique\":false},"
                         "{\"name\":\"QTY\",\"expression\":\"STR(QTY,5)+NAME\",\"descending\":true,"
                         "\"unique\":true}],"),
            std::string::npos)
      << run.Out;

  TMdxBuilder().LanguageId(0x57).Tag({"BAD", "NOPE"}).WriteTo(folder.File("t.mdx"));
  const test::TCliRun bad = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("Index based on unknown field \"NOPE\"."), std::string::npos) << bad.Err;
}

}  // namespace
}  // namespace varkelo
