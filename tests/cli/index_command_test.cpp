// `varkelo-cli index` as a black box on tables written by another program:
// tags and single-index files made, kept through edits, checked, found
// stale and rebuilt, dropped; unique and distinct tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::RunVarkeloCliInCLocale;
using test::TCliRun;
using test::TDbfBuilder;
using test::TTempFolder;

std::string Fruit(const TTempFolder& folder) {
  return TDbfBuilder(0x03)
      .LanguageId(0x57)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 5)
      .Field("BORN", 'D', 8)
      .Record({"pear", "3", "20240105"})
      .Record({"apple", "7", "20231231"})
      .Record({"fig", "-2", ""})
      .Record({"apple", "1", "20240101"})
      .WriteTo(folder.File("fruit.dbf"));
}

TCliRun Cli(const TTempFolder& folder, const std::vector<std::string>& arguments) {
  return RunVarkeloCliInCLocale(folder, arguments);
}

void ExpectRight(const TTempFolder& folder, const std::string& table,
                 const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"index", "check", table};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const TCliRun run = Cli(folder, arguments);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out, "Every index of " + table + " is right.\n");
}

TEST(IndexCommand, TagsMadeOnATableOfAnotherProgramStayRightThroughEdits) {
  TTempFolder folder;
  const std::string table = Fruit(folder);
  for (const std::vector<std::string>& create :
       {std::vector<std::string>{"index", "create", table, "NAME", "--key", "NAME"},
        std::vector<std::string>{"index", "create", table, "QTY", "--key", "QTY", "--descending"},
        std::vector<std::string>{"index", "create", table, "BORN", "--key", "BORN", "--for",
                                 "QTY > 0"},
        std::vector<std::string>{"index", "create", table, "--ndx", folder.File("up.ndx"), "--key",
                                 "UPPER(NAME)"}}) {
    const TCliRun run = Cli(folder, create);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
  }
  const std::vector<std::string> ndx = {"--ndx", folder.File("up.ndx")};
  ExpectRight(folder, table, ndx);
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(
        Cli(folder, {"append", table, "NAME=n" + n, "QTY=" + n, "--ndx", folder.File("up.ndx")})
            .ExitCode,
        0);
    if (i % 4 == 0) {
      EXPECT_EQ(Cli(folder, {"update", table, std::to_string(1 + i % 4), "QTY=" + n, "--ndx",
                             folder.File("up.ndx")})
                    .ExitCode,
                0);
    }
    if (i % 9 == 0) {
      EXPECT_EQ(
          Cli(folder, {"delete", table, std::to_string(5 + i), "--ndx", folder.File("up.ndx")})
              .ExitCode,
          0);
    }
  }
  ExpectRight(folder, table, ndx);
  const TCliRun drop = Cli(folder, {"index", "drop", table, "QTY"});
  EXPECT_EQ(drop.ExitCode, 0) << drop.Err;
  EXPECT_EQ(drop.Out, "Tag QTY dropped.\n");
  ExpectRight(folder, table, ndx);
}

TEST(IndexCommand, UniqueKeepsTheFirstRecordAndDistinctRefusesWithNothingWritten) {
  TTempFolder folder;
  const std::string table = Fruit(folder);
  EXPECT_EQ(Cli(folder, {"index", "create", table, "ONE", "--key", "NAME", "--unique"}).ExitCode,
            0);
  ExpectRight(folder, table);
  const TCliRun refused =
      Cli(folder, {"index", "create", table, "ONLY", "--key", "NAME", "--distinct"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Err,
            "varkelo-cli: " + table + ": Key violation: tag \"ONLY\" already holds \"apple\".\n");
  EXPECT_EQ(Cli(folder, {"index", "create", table, "ONLY", "--key", "QTY", "--distinct"}).ExitCode,
            0);
  const std::string dbf = TTempFolder::Read(table);
  const std::string mdx = TTempFolder::Read(folder.File("fruit.mdx"));
  const TCliRun duplicate = Cli(folder, {"append", table, "NAME=kiwi", "QTY=7"});
  EXPECT_EQ(duplicate.ExitCode, 1);
  EXPECT_EQ(duplicate.Err,
            "varkelo-cli: " + table + ": Key violation: tag \"ONLY\" already holds \"7\".\n");
  EXPECT_EQ(TTempFolder::Read(table), dbf);
  EXPECT_EQ(TTempFolder::Read(folder.File("fruit.mdx")), mdx);
}

TEST(IndexCommand, AStaleTagIsFoundAndRebuilt) {
  TTempFolder folder;
  const std::string table = Fruit(folder);
  EXPECT_EQ(Cli(folder, {"index", "create", table, "NAME", "--key", "NAME"}).ExitCode, 0);
  // Another program changes record 3 behind the index: "fig" becomes "zzz".
  std::string bytes = TTempFolder::Read(table);
  const std::size_t record3 = bytes.size() - 1 - 2 * (1 + 10 + 5 + 8);
  bytes.replace(record3 + 1, 3, "zzz");
  folder.Write("fruit.dbf", bytes);
  const TCliRun stale = Cli(folder, {"index", "check", table});
  EXPECT_EQ(stale.ExitCode, 2);
  EXPECT_EQ(stale.Out,
            "Tag NAME differs from the records at record 3; mend it with index rebuild.\n");
  const TCliRun rebuild = Cli(folder, {"index", "rebuild", table});
  EXPECT_EQ(rebuild.ExitCode, 0) << rebuild.Err;
  ExpectRight(folder, table);
}

TEST(IndexCommand, CompoundIndexTagsAreMadeKeptCheckedAndDropped) {
  TTempFolder folder;
  // A Visual FoxPro table with its memo flag set and no index yet.
  const std::string table = TDbfBuilder(0x30)
                                .LanguageId(0x03)
                                .ProductionIndex(0x02)
                                .Field("NAME", 'C', 10)
                                .Field("ID", 'I', 4)
                                .Record({"pear", "3"})
                                .Record({"apple", "-7"})
                                .Record({"fig", "12"})
                                .WriteTo(folder.File("fox.dbf"));
  for (const std::vector<std::string>& create :
       {std::vector<std::string>{"index", "create", table, "name", "--key", "NAME"},
        std::vector<std::string>{"index", "create", table, "ID", "--key", "ID", "--descending"},
        std::vector<std::string>{"index", "create", table, "POS", "--key", "UPPER(NAME)", "--for",
                                 "ID > 0", "--unique"}}) {
    const TCliRun run = Cli(folder, create);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
  }
  // Linked from the header, the memo flag kept.
  EXPECT_EQ(static_cast<std::uint8_t>(TTempFolder::Read(table)[28]), 0x03);
  ExpectRight(folder, table);
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Cli(folder, {"append", table, "NAME=f" + n, "ID=" + std::to_string(i * 7 % 23 - 11)})
                  .ExitCode,
              0);
    if (i % 5 == 0) {
      EXPECT_EQ(Cli(folder, {"update", table, std::to_string(1 + i % 3), "ID=" + n}).ExitCode, 0);
    }
  }
  ExpectRight(folder, table);
  const TCliRun ordered = Cli(folder, {"dump", table, "--order", "NAME", "--format", "csv"});
  const std::string first = "NAME,ID\r\napple,25\r\nf0,-11\r\nf1,-4\r\n";
  EXPECT_EQ(ordered.Out.substr(0, first.size()), first) << ordered.Err;
  const TCliRun drop = Cli(folder, {"index", "drop", table, "NAME"});
  EXPECT_EQ(drop.ExitCode, 0) << drop.Err;
  ExpectRight(folder, table);
  EXPECT_EQ(Cli(folder, {"dump", table, "--order", "NAME"}).ExitCode, 1);
  EXPECT_EQ(Cli(folder, {"dump", table, "--order", "POS"}).ExitCode, 0);

  // Changed behind the index: found, then mended.
  std::string bytes = TTempFolder::Read(table);
  bytes[bytes.size() - 1 - 4] = 0x7F;
  folder.Write("fox.dbf", bytes);
  const TCliRun stale = Cli(folder, {"index", "check", table});
  EXPECT_EQ(stale.ExitCode, 2);
  EXPECT_EQ(stale.Out,
            "Tag ID differs from the records at record 43; mend it with index rebuild.\n");
  EXPECT_EQ(Cli(folder, {"index", "rebuild", table}).ExitCode, 0);
  ExpectRight(folder, table);
}

}  // namespace
}  // namespace varkelo
