// Index upkeep through the table dataset on .mdx files built byte by byte:
// small pages (a few keys each) so that appends, updates and deletes split
// leaves and the root, empty pages and reuse them; descending, FOR, unique
// and distinct tags; a randomized run of edits held against the keys
// computed from the records (single-index files kept beside them); two programs appending and
// updating at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/core/dbf_common.h"
#include "dbf/dbf_table.h"
#include "dbf/file/index_check.h"
#include "dbf/file/index_making.h"
#include "dbf/index/index_tree_cursor.h"
#include "support/error_text.h"
#include "support/indexed_table.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::EmptyIndexedTable;
using test::ErrorOf;
using test::SmallTag;
using test::TMdxBuilder;
using test::TMdxTag;
using test::TTempFolder;

// Only the table path is set here; any single-index files opened with the table come from whatever
// IndexDefs the caller pushed before this call, as the random-edit and two-program tests do.
void Open(TDbfTable& table, const std::string& path) {
  table.SetName("t");
  table.SetTableName(path);
  table.Open();
}

// BORN is set only when a text is given, so records appended without one keep whatever Append left
// in that field; Post writes the record and the tags together.
void Append(TDbfTable& table, const std::string& name, int qty = 0, const std::string& born = "") {
  table.Append();
  table.FieldByName("NAME").SetAsString(name);
  table.FieldByName("QTY").SetAsInteger(qty);
  if (!born.empty()) table.FieldByName("BORN").SetAsString(born);
  table.Post();
}

// The table is moved to recNo before Edit so the edit and its lock land on that record; if Post
// throws, the table stays in edit state and the caller must Cancel.
void Update(TDbfTable& table, std::int32_t recNo, const std::string& name, int qty) {
  table.SetRecNo(recNo);
  table.Edit();
  table.FieldByName("NAME").SetAsString(name);
  table.FieldByName("QTY").SetAsInteger(qty);
  table.Post();
}

// Every test that calls this opens a table whose only index file is the .mdx built by
// EmptyIndexedTable.
TIndexFile& Mdx(TDbfTable& table) {
  return *table.DbfFile()->IndexFiles().front();
}

// Record numbers of a tag in walk order, and names trimmed, for reading.
std::vector<std::uint32_t> RecordsOf(TDbfTable& table, int tag) {
  std::vector<std::uint32_t> records;
  // The cursor walks the tag's page tree from its first key; First and Next return false past the
  // last key, so an empty tag gives an empty vector.
  TIndexTreeCursor cursor(Mdx(table).Upkeep(tag)->Tree());
  for (bool more = cursor.First(); more; more = cursor.Next())
    records.push_back(cursor.Current().RecNo);
  return records;
}

void ExpectTagsRight(TDbfTable& table) {
  for (const auto& index : table.DbfFile()->IndexFiles()) {
    // CheckIndexFile holds each index file against the keys computed from the records; on a
    // mismatch the message names the tag, the record and the problem.
    const TIndexCheckResult result = CheckIndexFile(*table.DbfFile(), *index);
    EXPECT_TRUE(result.Right) << result.Tag << " record " << result.RecNo << " " << result.Problem;
  }
}

TEST(IndexUpkeep, AnIndexedTableIsChangedAndEveryTagKeptInOrder) {
  TTempFolder folder;
  const std::string path =
      EmptyIndexedTable(folder, {SmallTag("NAME", "NAME"), SmallTag("QTY", "QTY", 0, 'N', 12),
                                 SmallTag("BORN", "BORN", 0, 'D', 8)});
  TDbfTable table;
  Open(table, path);
  EXPECT_TRUE(table.CanModify());
  // Record i+1 gets QTY 10 - i, negated for odd i, so pear 10, apple -9, fig 8, kiwi -7, lime 6,
  // date -5, plum 4; BORN is a day earlier for each later record.
  const std::vector<std::string> names = {"pear", "apple", "fig", "kiwi", "lime", "date", "plum"};
  for (std::size_t i = 0; i < names.size(); ++i)
    Append(table, names[i], static_cast<int>(10 - i) * (i % 2 == 0 ? 1 : -1),
           "2024-01-0" + std::to_string(7 - i));
  ExpectTagsRight(table);
  // apple, date, fig, kiwi, lime, pear, plum
  EXPECT_EQ(RecordsOf(table, 0), (std::vector<std::uint32_t>{2, 6, 3, 4, 5, 1, 7}));
  // -9, -7, -5, 4, 6, 8, 10
  EXPECT_EQ(RecordsOf(table, 1), (std::vector<std::uint32_t>{2, 4, 6, 7, 5, 3, 1}));
  // Because each later record was born earlier, the date tag walks the records from last to first.
  EXPECT_EQ(RecordsOf(table, 2), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1}));
}

TEST(IndexUpkeep, PagesSplitEmptyAndCollapse) {
  struct TChange {
    std::int32_t RecNo;
    std::string Name;
    int Qty;
  };
  struct Case {
    const char* What;
    std::vector<std::string> Appended;
    std::vector<TChange> Changed;
    std::size_t Pages;
  };
  // Three keys to a page; the tag holds records whose QTY is above 0, and
  // every record is appended with QTY 1.
  const std::vector<Case> cases = {
      {"one leaf", {"b", "a", "c"}, {}, 1},
      {"a split at the root", {"b", "a", "c", "d"}, {}, 3},
      // Ascending appends split the rightmost leaf again and again, then the
      // root above them.
      {"a split in the middle", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {}, 8},
      {"keys into the middle", {"a", "z", "m", "b", "y", "n", "c", "x", "o"}, {}, 7},
      {"a change that empties a page",
       {"a", "b", "c", "d", "e", "f"},
       {{1, "cc", 1}, {2, "e0", 1}},
       3},
      {"the root collapses onto its only child",
       {"a", "b", "c", "d"},
       {{3, "c", 0}, {4, "d", 0}},
       1},
  };
  TMdxTag tag = SmallTag("NAME", "NAME");
  // The tag's expression field holds the key expression and the FOR condition apart: NAME, a run
  // of 216 zero bytes, then the condition QTY > 0.
  tag.Expression = std::string("NAME") + std::string(216, '\0') + "QTY > 0";
  // With three keys to a page, four keys overflow the root leaf: it splits into two leaves under a
  // new root, giving three pages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    TDbfTable table;
    // Each case builds its own folder and table, so page counts start from an empty tag.
    Open(table, EmptyIndexedTable(folder, {tag}));
    for (const std::string& name : c.Appended) Append(table, name, 1);
    // Setting QTY to 0 takes a record out of the tag; in the collapse case records 3 and 4 leave,
    // and the three pages shrink to one.
    for (const TChange& change : c.Changed) Update(table, change.RecNo, change.Name, change.Qty);
    ExpectTagsRight(table);
    // Pages() counts only the pages still in the tree; a page emptied and freed is not counted.
    EXPECT_EQ(Mdx(table).Upkeep(0)->Tree().Pages().size(), c.Pages);
  }
}

TEST(IndexUpkeep, FreedPagesAreTakenBeforeTheFileGrows) {
  TTempFolder folder;
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("NAME", "NAME")}));
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) Append(table, name);
  // The tag has no FOR condition, so QTY 0 changes nothing here; renaming a to cc and b to e0
  // moves both keys rightwards and empties the leftmost leaf.
  Update(table, 1, "cc", 0);
  Update(table, 2, "e0", 0);
  // The size is taken after the leaf is freed; the two appends that follow must split into the
  // freed page rather than grow the file.
  const auto size = std::filesystem::file_size(folder.File("t.mdx"));
  const std::string mdx = TTempFolder::Read(folder.File("t.mdx"));
  EXPECT_NE(LoadU32LE(mdx.data() + 36), 0u);  // the emptied leaf is on the free list
  // f's leaf splits into the freed page.
  for (const char* name : {"g", "h"}) Append(table, name);
  EXPECT_EQ(std::filesystem::file_size(folder.File("t.mdx")), size);
  ExpectTagsRight(table);
}

TEST(IndexUpkeep, TagKindsHoldTheRecordsTheyShould) {
  // These flag bytes are passed to SmallTag as the tag's kind.
  constexpr std::uint8_t kDescending = 0x08;
  constexpr std::uint8_t kUnique = 0x40;
  struct Case {
    const char* What;
    TMdxTag Tag;
    std::vector<std::uint32_t> Records;
  };
  // Appended: pear 1, apple 2, pear 3, fig 4; record 4 becomes "apple" with QTY 9.
  const std::vector<Case> cases = {
      {"descending", SmallTag("D", "NAME", kDescending), {1, 3, 2, 4}},
      {"unique keeps the first record of a key", SmallTag("U", "NAME", kUnique), {2, 1}},
      {"FOR holds from the update on",
       [] {
         TMdxTag tag = SmallTag("F", "NAME");
         tag.Expression = std::string("NAME") + std::string(216, '\0') + "QTY > 5";
         return tag;
       }(),
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    TDbfTable table;
    Open(table, EmptyIndexedTable(folder, {c.Tag}));
    Append(table, "pear", 1);
    Append(table, "apple", 2);
    Append(table, "pear", 3);
    Append(table, "fig", 4);
    // After this update the names are pear 1, apple 2, pear 3, apple 4: descending walks pear 1, 3
    // then apple 2, 4; unique keeps apple 2 and pear 1; the FOR tag holds only record 4, the one
    // QTY above 5.
    Update(table, 4, "apple", 9);
    EXPECT_EQ(RecordsOf(table, 0), c.Records);
    ExpectTagsRight(table);
  }
}

TEST(IndexUpkeep, AUniqueTagFollowsTheFirstRecordOfEachKey) {
  TTempFolder folder;
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("U", "NAME", 0x40)}));
  Append(table, "pear");
  Append(table, "apple");
  Append(table, "pear");
  const struct {
    std::int32_t RecNo;
    const char* Name;
    std::vector<std::uint32_t> Records;
  } steps[] = {
      // The holder of "pear" leaves it: the next record of "pear" is found.
      {1, "fig", {2, 1, 3}},
      {3, "apple", {2, 1}},
      {2, "kiwi", {3, 1, 2}},
      // A record before the holder takes the key.
      {1, "apple", {1, 2}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    // Starting from pear 1, apple 2, pear 3: fig on 1 hands pear to 3; apple on 3 drops pear and
    // leaves 2 holding apple; kiwi on 2 hands apple to 3; apple on 1 takes apple from 3 since 1
    // comes first.
    Update(table, step.RecNo, step.Name, 0);
    EXPECT_EQ(RecordsOf(table, 0), step.Records);
    ExpectTagsRight(table);
  }
}

TEST(IndexUpkeep, AForTagLetsARecordGoWhenItStopsHolding) {
  TTempFolder folder;
  TMdxTag tag = SmallTag("F", "NAME");
  tag.Expression = std::string("NAME") + std::string(216, '\0') + "QTY > 5";
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {tag}));
  // Only QTY 9 passes QTY > 5, so fig with QTY 1 stays out of the tag.
  Append(table, "pear", 9);
  Append(table, "fig", 1);
  EXPECT_EQ(RecordsOf(table, 0), (std::vector<std::uint32_t>{1}));
  // Pear drops to 2 and leaves the tag while fig rises to 7 and joins it, so record 2 alone is
  // left.
  Update(table, 1, "pear", 2);
  Update(table, 2, "fig", 7);
  EXPECT_EQ(RecordsOf(table, 0), (std::vector<std::uint32_t>{2}));
  // Deleted records keep their keys.
  table.SetRecNo(2);
  table.Delete();
  table.SetShowDeleted(true);
  // The deleted record 2 is still in the tag's walk.
  EXPECT_EQ(RecordsOf(table, 0), (std::vector<std::uint32_t>{2}));
}

TEST(IndexUpkeep, ADistinctDuplicateIsRefusedWithNothingWritten) {
  constexpr std::uint8_t kDistinct = 0x20;
  TTempFolder folder;
  const std::string path = EmptyIndexedTable(
      folder, {SmallTag("NAME", "NAME"), SmallTag("ONCE", "UPPER(NAME)", kDistinct)});
  TDbfTable table;
  Open(table, path);
  Append(table, "pear");
  Append(table, "fig");
  // Bytes of both files are taken before the refused edits so that the comparisons after Cancel
  // can show nothing was written.
  const std::string dbf = TTempFolder::Read(path);
  const std::string mdx = TTempFolder::Read(folder.File("t.mdx"));
  EXPECT_EQ(ErrorOf([&] { Append(table, "Pear"); }),
            "Key violation: tag \"ONCE\" already holds \"PEAR\".");
  // The refused append leaves the table in insert state, so it is cancelled before the update.
  table.Cancel();
  EXPECT_EQ(ErrorOf([&] { Update(table, 2, "PEAR", 0); }),
            "Key violation: tag \"ONCE\" already holds \"PEAR\".");
  // The refused edit stays locked and in edit state until cancelled.
  EXPECT_EQ(table.State(), dsEdit);
  table.Cancel();
  EXPECT_EQ(TTempFolder::Read(path), dbf);
  EXPECT_EQ(TTempFolder::Read(folder.File("t.mdx")), mdx);
  // After Cancel a valid update goes through, so the refused ones left no lock or half-written
  // page behind.
  Update(table, 2, "plum", 0);
  ExpectTagsRight(table);
}

TEST(IndexUpkeep, ASortOrderWithoutATableLeavesTheTableReadOnly) {
  TTempFolder folder;
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("NAME", "NAME")}, 0x1B));
  // Opening still succeeds; only changes are refused, and StaleIndex gives the file and the reason
  // in text.
  EXPECT_FALSE(table.CanModify());
  EXPECT_EQ(table.StaleIndex(),
            "t.mdx (its language driver DB437US0 sorts by a table this program does not have)");
  // Its tags are still listed.
  EXPECT_EQ(table.IndexDefs().size(), 1u);
}

TEST(IndexUpkeep, ADamagedPageStopsTheEditWithNothingWrittenToTheTable) {
  TTempFolder folder;
  // The root leaf claims five keys where the tag's pages hold three.
  const std::string path = EmptyIndexedTable(folder, {SmallTag("NAME", "NAME")});
  std::string mdx = TTempFolder::Read(folder.File("t.mdx"));
  // Blocks are 512 bytes, so block number times 512 is the root page's offset; its first byte
  // holds the key count.
  mdx[TMdxBuilder::RootBlockOf(0) * 512] = 5;
  folder.Write("t.mdx", mdx);
  TDbfTable table;
  Open(table, path);
  // The table bytes are taken after Open so that any header write made by opening is not mistaken
  // for one made by the refused append.
  const std::string dbf = TTempFolder::Read(path);
  EXPECT_EQ(ErrorOf([&] { Append(table, "pear"); }),
            "An index page holds more entries than fit it.\n"
            "Index file \"t.mdx\" is damaged: rebuild it (index rebuild).");
  table.Cancel();
  EXPECT_EQ(TTempFolder::Read(path), dbf);
  EXPECT_EQ(TTempFolder::Read(folder.File("t.mdx")), mdx);
}

TEST(IndexUpkeep, RandomEditsKeepEveryTagRight) {
  TTempFolder folder;
  const std::string path = EmptyIndexedTable(
      folder, {SmallTag("NAME", "NAME", 0, 'C', 10, 4), SmallTag("QTY", "QTY", 0x08, 'N', 12, 5),
               SmallTag("KEY", "NAME+STR(QTY,5)", 0, 'C', 15, 3),
               SmallTag("ONE", "UPPER(NAME)", 0x40, 'C', 10, 4)});
  // Single-index files beside the production index, kept by the same edits.
  TDbfTable table;
  // Each .ndx is built from the still-empty table before Open, and its entry in IndexDefs makes
  // Open load it beside the .mdx, hence three index files.
  for (const auto& [file, key] :
       {std::pair<std::string, std::string>{"name.ndx", "UPPER(NAME)"}, {"qty.ndx", "QTY"}}) {
    TTagDefinition definition;
    definition.Name = file;
    definition.Key = key;
    CreateSingleIndex(path, folder.File(file), definition);
    TDbfIndexDef def;
    def.IndexFile = file;
    table.IndexDefs().push_back(def);
  }
  Open(table, path);
  ASSERT_EQ(table.DbfFile()->IndexFiles().size(), 3u);
  table.SetShowDeleted(true);
  // A fixed seed makes the 3000 edits repeat run for run.
  std::mt19937 random(26);
  // roll gives a value from 0 to n - 1.
  auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Names draw from 6 first and 4 second letters, only 24 in all, so keys repeat often and the
  // unique tag ONE keeps changing holders.
  auto name = [&] {
    return std::string(1, static_cast<char>('a' + roll(6))) +
           std::string(1, static_cast<char>('a' + roll(4)));
  };
  for (int edit = 1; edit <= 3000; ++edit) {
    const auto count = table.RecordCount();
    const int choice = roll(10);
    // Choices 0 to 3 append, 4 to 8 update and 9 deletes; below 5 records every edit appends; QTY
    // runs from -100 to 99.
    if (count < 5 || choice < 4) {
      Append(table, name(), roll(200) - 100);
    } else {
      const std::int32_t recNo = 1 + roll(count);
      if (choice < 9) {
        Update(table, recNo, name(), roll(200) - 100);
      } else {
        table.SetRecNo(recNo);
        table.Delete();
      }
    }
    if (edit % 100 == 0) {
      SCOPED_TRACE(edit);
      ExpectTagsRight(table);
      // Checking stops at the first failing round so one fault does not report thousands of times.
      if (HasFailure()) return;
    }
  }
}

TEST(IndexUpkeep, TwoProgramsAppendingAndUpdatingAtOnce) {
  TTempFolder folder;
  const std::string path = EmptyIndexedTable(
      folder, {SmallTag("NAME", "NAME", 0, 'C', 10, 4), SmallTag("QTY", "QTY", 0, 'N', 12, 4)});
  // A single-index file beside the production index, kept by both.
  TTagDefinition definition;
  definition.Name = "both";
  definition.Key = "UPPER(NAME)";
  CreateSingleIndex(path, folder.File("both.ndx"), definition);
  TDbfIndexDef ndx;
  ndx.IndexFile = "both.ndx";
  constexpr int kEach = 150;
  std::vector<pid_t> children;
  for (int program = 0; program < 2; ++program) {
    // Each child opens its own table on the same files, so the two processes interleave appends
    // and updates through the file locks of the table code.
    const pid_t pid = fork();
    if (pid == 0) {
      int status = 0;
      try {
        TDbfTable table;
        table.IndexDefs().push_back(ndx);
        Open(table, path);
        for (int i = 0; i < kEach; ++i) {
          Append(table, std::string(1, static_cast<char>('a' + program)) + std::to_string(i), i);
          // RecNo() as left by the append's Post gives the record just added; i from 0 to 147 in
          // steps of 3 makes 50 updates per child.
          if (i % 3 == 0) Update(table, table.RecNo(), "u" + std::to_string(i), -i);
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TDbfTable table;
  table.IndexDefs().push_back(ndx);
  Open(table, path);
  // Both children's 150 appends must all be there: 300 records.
  EXPECT_EQ(table.RecordCount(), 2 * kEach);
  ASSERT_EQ(table.DbfFile()->IndexFiles().size(), 2u);
  ExpectTagsRight(table);
}

}  // namespace
}  // namespace varkelo
