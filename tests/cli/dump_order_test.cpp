// `varkelo-cli dump --order` and `--ndx` as a black box on a table written
// by another program and indexed with `index create`: records in the key
// order of a tag or of a single-index file; a name no index knows, and
// `import --order` together with `--resume`, refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::RunVarkeloCli;
using test::TCliRun;
using test::TDbfBuilder;
using test::TTempFolder;

// Writes four records, the third flagged deleted, then runs index create three times: a tag on
// NAME, a descending tag on QTY, and a separate up.ndx keyed on UPPER(NAME). Each create must
// succeed, or the later dumps have no index to follow.
std::string IndexedTable(const TTempFolder& folder) {
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .Field("NAME", 'C', 10)
                                .Field("QTY", 'N', 5)
                                .Record({"pear", "3"})
                                .Record({"Apple", "7"})
                                .Record({"fig", "-2"}, true)
                                .Record({"apple", "1"})
                                .WriteTo(folder.File("fruit.dbf"));
  for (const std::vector<std::string>& create :
       {std::vector<std::string>{"index", "create", table, "NAME", "--key", "NAME"},
        std::vector<std::string>{"index", "create", table, "QTY", "--key", "QTY", "--descending"},
        std::vector<std::string>{"index", "create", table, "--ndx", folder.File("up.ndx"), "--key",
                                 "UPPER(NAME)"}}) {
    const TCliRun run = RunVarkeloCli(folder, create);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
  }
  return table;
}

TEST(DumpOrder, RecordsComeInTheKeyOrderOfATagOrASingleIndexFile) {
  TTempFolder folder;
  const std::string table = IndexedTable(folder);
  const std::string ndx = folder.File("up.ndx");
  // The lower-case "name" still selects tag NAME. The descending QTY tag gives 7, 3, 1, and the
  // deleted fig (-2) appears only with --show-deleted, last. Under UPPER(NAME), Apple and apple
  // have equal keys and come out as record 2 then record 4. With the filter, only the rows with
  // QTY below 5 remain, still in key order. With the .ndx open, --order QTY still picks the tag.
  const struct {
    std::vector<std::string> Options;
    const char* Csv;
  } cases[] = {
      {{"--order", "name"}, "NAME,QTY\r\nApple,7\r\napple,1\r\npear,3\r\n"},
      {{"--order", "QTY"}, "NAME,QTY\r\nApple,7\r\npear,3\r\napple,1\r\n"},
      {{"--order", "QTY", "--show-deleted"},
       "NAME,QTY\r\nApple,7\r\npear,3\r\napple,1\r\nfig,-2\r\n"},
      {{"--ndx", ndx}, "NAME,QTY\r\nApple,7\r\napple,1\r\npear,3\r\n"},
      {{"--ndx", ndx, "--order", ndx, "--filter", "QTY < 5"}, "NAME,QTY\r\napple,1\r\npear,3\r\n"},
      {{"--ndx", ndx, "--order", "QTY"}, "NAME,QTY\r\nApple,7\r\npear,3\r\napple,1\r\n"},
  };
  for (const auto& c : cases) {
    // The options of each case follow the fixed dump arguments, so a case lists only what differs.
    std::vector<std::string> arguments = {"dump", table, "--format", "csv"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    SCOPED_TRACE(c.Csv);
    const TCliRun run = RunVarkeloCli(folder, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Csv);
  }
}

TEST(DumpOrder, AnUnknownOrderAndAnOrderedResumeAreRefused) {
  TTempFolder folder;
  const std::string table = IndexedTable(folder);
  // An order name no open index knows makes the run fail. The message is prefixed with the program
  // name and the table path, and nothing goes to stdout.
  const TCliRun unknown = RunVarkeloCli(folder, {"dump", table, "--order", "NOPE"});
  EXPECT_EQ(unknown.ExitCode, 1);
  EXPECT_TRUE(unknown.Out.empty());
  EXPECT_EQ(unknown.Err, "varkelo-cli: " + table + ": No open index knows \"NOPE\".\n");
  // No --servers file is given, yet the expected error is the --order/--resume conflict and not a
  // connection failure. The refusal therefore comes from the arguments alone.
  const TCliRun resume =
      RunVarkeloCli(folder, {"import", table, "--table", "fruit", "--order", "NAME", "--resume"});
  EXPECT_EQ(resume.ExitCode, 1);
  EXPECT_EQ(resume.Err,
            "varkelo-cli: --order cannot be used with --resume: a resumed run goes on in the "
            "table's own order\n");
}

}  // namespace
}  // namespace varkelo
