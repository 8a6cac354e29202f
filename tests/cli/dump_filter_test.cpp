// `varkelo-cli dump --filter` run as a black box: only the records for which
// the expression holds, and the compiler's message for one that does not compile.
#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

// The third record is written flagged deleted. Record 5 is "roma" in lower case, so the first
// filter shows that deleted records are skipped and that the comparison keeps case. "Rovigo"
// matching 'Ro*' shows that a trailing * matches a prefix.
std::string WriteTable(const TTempFolder& folder) {
  return TDbfBuilder(0x03)
      .LanguageId(0x57)
      .Field("ID", 'N', 3)
      .Field("CITY", 'C', 10)
      .Record({"1", "Roma"})
      .Record({"2", "Milano"})
      .Record({"3", "Roma"}, true)
      .Record({"4", "Rovigo"})
      .Record({"5", "roma"})
      .WriteTo(folder.Path() / "t.dbf");
}

TEST(DumpFilter, WritesOnlyTheRecordsForWhichTheExpressionHolds) {
  TTempFolder folder;
  const std::string table = WriteTable(folder);
  // Even when no record holds, as with ID < 0, the header line is written, so a successful run
  // never prints nothing.
  const struct {
    const char* Filter;
    const char* Csv;
  } cases[] = {
      {"CITY = 'Roma'", "ID,CITY\r\n1,Roma\r\n"},
      {"CITY = 'Ro*' AND ID > 1", "ID,CITY\r\n4,Rovigo\r\n"},
      {"ID < 0", "ID,CITY\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    const test::TCliRun run =
        test::RunVarkeloCli(folder, {"dump", table, "--format", "csv", "--filter", c.Filter});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Csv);
  }
}

TEST(DumpFilter, AFilterThatDoesNotCompileFailsWithTheCompilersMessage) {
  TTempFolder folder;
  const std::string table = WriteTable(folder);
  // "ID >" has no right operand, and the message names ">" as an unknown field. Exit code 1 and an
  // empty stdout mean no partial CSV is written.
  const test::TCliRun run = test::RunVarkeloCli(folder, {"dump", table, "--filter", "ID >"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Out.empty());
  EXPECT_NE(run.Err.find("Index based on unknown field \">\"."), std::string::npos) << run.Err;
  // A character field alone compiles, but it gives text and not a boolean, so it is refused as a
  // filter too.
  const test::TCliRun text = test::RunVarkeloCli(folder, {"dump", table, "--filter", "CITY"});
  EXPECT_EQ(text.ExitCode, 1);
  EXPECT_NE(text.Err.find("Filter expression does not give a boolean value"), std::string::npos)
      << text.Err;
}

}  // namespace
}  // namespace varkelo
