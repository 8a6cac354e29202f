// FoxPro compound index upkeep through the table dataset, on .cdx files built
// byte by byte: appends that split leaves (keys sharing leading bytes and
// dropping trailing blanks) and the root, integer keys on both sides of the
// sign, dates, a descending tag, updates and deletes, each tag then walked
// leaf after leaf by the compound index reader and checked against the keys
// computed from the records; a candidate refusal that leaves both files as
// they were; tags whose keys this program does not write keeping the table
// read-only; a randomized run of edits held against the keys computed from
// the records; two programs appending and updating at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/dbf_table.h"
#include "dbf/file/index_check.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/cdx_keys.h"
#include "dbf/index/cdx_tree.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TTempFolder;

// An empty Visual FoxPro table NAME C(10), ID I, BORN D, AMOUNT N(8,2) and
// its .cdx with the tags given, each an empty root leaf.
std::string EmptyFoxTable(const TTempFolder& folder, const std::vector<TCdxTag>& tags) {
  // The table holds no records and its .cdx starts with every tag empty, so every key the later
  // checks find comes from the dataset's own appends, edits and deletes.
  const std::string path = TDbfBuilder(0x30)
                               .LanguageId(0x03)
                               .ProductionIndex(0x01)
                               .Field("NAME", 'C', 10)
                               .Field("ID", 'I', 4)
                               .Field("BORN", 'D', 8)
                               .Field("AMOUNT", 'N', 8, 2)
                               .WriteTo(folder.File("t.dbf"));
  TCdxBuilder cdx;
  for (const TCdxTag& tag : tags) cdx.Tag(tag);
  cdx.WriteTo(folder.File("t.cdx"));
  return path;
}

// An empty born leaves BORN as the new record holds it, and the record still gets a key in the
// BORN tag.
void Append(TDbfTable& table, const std::string& name, int id, const std::string& born,
            const std::string& amount) {
  table.Append();
  table.FieldByName("NAME").SetAsString(name);
  table.FieldByName("ID").SetAsInteger(id);
  if (!born.empty()) table.FieldByName("BORN").SetAsString(born);
  table.FieldByName("AMOUNT").SetAsString(amount);
  table.Post();
}

// Every tag's keys, read leaf after leaf along the right siblings.
std::map<std::string, std::vector<TCdxKey>> Walk(const std::string& path) {
  // A separate read-only table on the same path reads the keys as written to disk, so callers
  // close the writing table first.
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
  // The reference cast throws std::bad_cast if the first index file is not a compound index, which
  // ends the test.
  auto& cdx = dynamic_cast<TCdxFile&>(*table.DbfFile()->IndexFiles().front());
  TCdxTreeReader reader(cdx);
  std::map<std::string, std::vector<TCdxKey>> tags;
  // Tag header 0 is read as the tag directory: each key is a tag name, and the record number
  // stored with it is what TagHeader takes to reach that tag.
  for (const TCdxKey& entry : reader.AllKeys(reader.TagHeader(0))) {
    // Stored names are padded with blanks or zero bytes, and trimming them gives the keys that
    // tags.at looks up.
    std::string name = entry.Key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    tags[name] = reader.AllKeys(reader.TagHeader(entry.RecNo));
  }
  return tags;
}

// A failed check names the tag, the record and the problem.
void ExpectTagsRight(TDbfTable& table) {
  for (const auto& index : table.DbfFile()->IndexFiles()) {
    const TIndexCheckResult result = CheckIndexFile(*table.DbfFile(), *index);
    EXPECT_TRUE(result.Right) << result.Tag << " record " << result.RecNo << " " << result.Problem;
  }
}

// Six stems that share leading letters, followed by i / 6, so Name(7) is "ROSSI1" and Name(13) is
// "ROSSI2". Each i gives its own name.
std::string Name(int i) {
  // Names sharing their first letters, of different lengths.
  static const char* const kStems[] = {"ROSS", "ROSSI", "ROSSINI", "VERDI", "VERD", "BIANCHI"};
  return kStems[i % 6] + std::to_string(i / 6);
}

TEST(CdxUpkeep, AppendsUpdatesAndDeletesKeepEveryTagInKeyOrder) {
  TTempFolder folder;
  const std::string path =
      EmptyFoxTable(folder, {TCdxTag("NAME", "NAME"), TCdxTag("ID", "ID").WithKeyLength(4),
                             TCdxTag("BORN", "BORN").WithKeyLength(8),
                             TCdxTag("AMOUNT", "AMOUNT").WithKeyLength(8).AsDescending()});
  const int count = 400;
  {
    TDbfTable table;
    table.SetTableName(path);
    table.Open();
    ASSERT_TRUE(table.CanModify());
    for (int i = 0; i < count; ++i) {
      // Integer keys around zero and at both ends of the range.
      const int id = i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : (i % 2 == 0 ? i : -i) / 2;
      // Every seventh record has no date. For i = 10 the date is "2020-02-11", and across all
      // records the years run from 2010 to 2024.
      const std::string born = i % 7 == 0
                                   ? ""
                                   : "20" + std::to_string(10 + i % 15) + "-0" +
                                         std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9);
      // Every third amount is negated, so i = 3 gives "-3.25" and i = 0 gives "0.25". The largest
      // amount, 398.25, belongs to record 399.
      Append(table, Name(i), id, born, std::to_string((i % 3 == 0 ? -1 : 1) * i) + ".25");
    }
    // Record 5, whose ID was 2, moves its NAME and ID keys to the front.
    table.SetRecNo(5);
    table.Edit();
    table.FieldByName("NAME").SetAsString("AAA");
    table.FieldByName("ID").SetAsInteger(-1000);
    table.Post();
    // Record 7 is only flagged deleted, so its keys stay in every tag.
    table.SetRecNo(7);
    table.Delete();
    ExpectTagsRight(table);
  }
  const auto tags = Walk(path);
  ASSERT_EQ(tags.size(), 4u);
  for (const auto& [name, keys] : tags) {
    SCOPED_TRACE(name);
    // Deleted records keep their keys.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(count));
    std::vector<TCdxKey> sorted = keys;
    // std::string compares bytes as unsigned values, so this is byte order. The stable sort leaves
    // equal keys, such as the empty dates, in walked order, so only the key order is checked.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TCdxKey& a, const TCdxKey& b) {
      return name == "AMOUNT" ? a.Key > b.Key : a.Key < b.Key;
    });
    EXPECT_EQ(keys, sorted);
  }
  const std::vector<TCdxKey>& ids = tags.at("ID");
  // -1000 lies below every other ID except INT32_MIN, so it comes second.
  EXPECT_EQ(ids.front(), (TCdxKey{CdxIntegerKey(INT32_MIN), 1}));
  EXPECT_EQ(ids[1], (TCdxKey{CdxIntegerKey(-1000), 5}));
  EXPECT_EQ(ids.back(), (TCdxKey{CdxIntegerKey(INT32_MAX), 2}));
  EXPECT_EQ(tags.at("NAME").front(), (TCdxKey{"AAA       ", 5}));
  EXPECT_EQ(tags.at("AMOUNT").front(), (TCdxKey{CdxDoubleKey(398.25), 399}));
}

// Keys compare as byte strings, so the order of the forms must follow the order of their values.
TEST(CdxUpkeep, SortableFormsOrderAsTheirValues) {
  const std::vector<std::int32_t> integers = {INT32_MIN, -65536, -1, 0, 1, 255, 65536, INT32_MAX};
  for (std::size_t i = 1; i < integers.size(); ++i)
    EXPECT_LT(CdxIntegerKey(integers[i - 1]), CdxIntegerKey(integers[i])) << integers[i];
  // Beyond their order, the exact bytes of two forms are pinned.
  EXPECT_EQ(CdxIntegerKey(1), std::string("\x80\x00\x00\x01", 4));
  EXPECT_EQ(CdxIntegerKey(-1), std::string("\x7F\xFF\xFF\xFF", 4));
  const std::vector<double> doubles = {-1e300, -2.5, -1, -0.001, 0, 0.001, 1, 2451545, 1e300};
  for (std::size_t i = 1; i < doubles.size(); ++i)
    EXPECT_LT(CdxDoubleKey(doubles[i - 1]), CdxDoubleKey(doubles[i])) << doubles[i];
  // Negative zero and zero must give one key, or equal amounts would sort apart.
  EXPECT_EQ(CdxDoubleKey(-0.0), CdxDoubleKey(0.0));
  EXPECT_EQ(CdxDoubleKey(1), std::string("\xBF\xF0\x00\x00\x00\x00\x00\x00", 8));
}

TEST(CdxUpkeep, ACandidateDuplicateIsRefusedWithBothFilesUnchanged) {
  TTempFolder folder;
  const std::string path = EmptyFoxTable(
      folder, {TCdxTag("NAME", "NAME"), TCdxTag("ID", "ID").WithKeyLength(4).AsCandidate()});
  TDbfTable table;
  table.SetTableName(path);
  table.Open();
  Append(table, "ANNA", 7, "", "1");
  Append(table, "BEA", 8, "", "2");
  // The snapshots follow the two good appends, so any byte a refused post wrote would show.
  const std::string tableBefore = TTempFolder::Read(path);
  const std::string cdxBefore = TTempFolder::Read(folder.File("t.cdx"));
  EXPECT_EQ(test::ErrorOf([&] { Append(table, "CARLA", 7, "", "3"); }),
            "Key violation: tag \"ID\" already holds \"7\".");
  table.Cancel();
  // Record 2 holds ID 8, and changing it to 7 through an update is refused the same way.
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("ID").SetAsInteger(7);
  EXPECT_EQ(test::ErrorOf([&] { table.Post(); }), "Key violation: tag \"ID\" already holds \"7\".");
  table.Cancel();
  // The table is closed first, so the comparisons see the files once the table has let go of them.
  table.Close();
  EXPECT_EQ(TTempFolder::Read(path), tableBefore);
  EXPECT_EQ(TTempFolder::Read(folder.File("t.cdx")), cdxBefore);
}

TEST(CdxUpkeep, TagsWhoseKeysAreNotWrittenHereKeepTheTableReadOnly) {
  // Each case puts one tag this program cannot keep beside a NAME tag it can keep: a key naming no
  // field, a FOR clause, a key length of 20 for a 10-character key, and a key of length 1.
  const struct {
    const char* What;
    TCdxTag Tag;
    std::string Why;
  } cases[] = {
      {"a key that does not compile", TCdxTag("LONG", "nobody_id"),
       "the key or FOR clause of tag \"LONG\" does not compile"},
      {"a FOR clause that does not compile", TCdxTag("LIVE", "NAME").WithFor("!DELETED()"),
       "the key or FOR clause of tag \"LIVE\" does not compile"},
      // Twice the text's length: a collation other than machine order.
      {"a collation", TCdxTag("GENERAL", "NAME").WithKeyLength(20),
       "tag \"GENERAL\" keeps its keys in a form or collation this program does not write"},
      {"a logical key", TCdxTag("FLAG", "ID > 0").WithKeyLength(1),
       "tag \"FLAG\" keeps its keys in a form or collation this program does not write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    // One such tag makes the whole file not updatable, the good NAME tag included.
    const std::string path = EmptyFoxTable(folder, {TCdxTag("NAME", "NAME"), c.Tag});
    TDbfTable table;
    table.SetTableName(path);
    table.Open();
    EXPECT_FALSE(table.CanModify());
    const TIndexFile& cdx = *table.DbfFile()->IndexFiles().front();
    EXPECT_FALSE(cdx.Updatable());
    EXPECT_EQ(cdx.NotUpdatableReason(), c.Why);
  }
}

TEST(CdxUpkeep, RandomEditsKeepEveryTagRight) {
  TTempFolder folder;
  TDbfTable table;
  // The tags mix a descending integer key, a unique key over UPPER(NAME), and a FOR clause, so
  // edits move records into and out of POS.
  table.SetTableName(EmptyFoxTable(
      folder, {TCdxTag("NAME", "NAME"), TCdxTag("ID", "ID").WithKeyLength(4).AsDescending(),
               TCdxTag("ONE", "UPPER(NAME)").AsUnique(),
               TCdxTag("POS", "AMOUNT").WithKeyLength(8).WithFor("ID > 0")}));
  table.Open();
  table.SetShowDeleted(true);
  // The fixed seed repeats the same 3000 edits on every run.
  std::mt19937 random(27);
  auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int edit = 1; edit <= 3000; ++edit) {
    const auto count = table.RecordCount();
    const int choice = roll(10);
    // Choices 0 to 3 append, 4 to 8 edit and 9 deletes, and a table with fewer than 5 records
    // always grows.
    if (count < 5 || choice < 4) {
      // Only 60 names are drawn, so records often share one under the unique tag. IDs run from
      // -100 to 99, so about half the records fall outside POS.
      Append(table, Name(roll(60)), roll(200) - 100, "", std::to_string(roll(1000) - 500) + ".5");
    } else {
      table.SetRecNo(1 + roll(count));
      if (choice < 9) {
        table.Edit();
        table.FieldByName("NAME").SetAsString(Name(roll(60)));
        table.FieldByName("ID").SetAsInteger(roll(200) - 100);
        table.FieldByName("AMOUNT").SetAsString(std::to_string(roll(1000) - 500));
        table.Post();
      } else {
        table.Delete();
      }
    }
    if (edit % 100 == 0) {
      SCOPED_TRACE(edit);
      ExpectTagsRight(table);
      // The first failing check ends the run, so one broken tag does not repeat its failure in
      // every later check.
      if (HasFailure()) return;
    }
  }
}

TEST(CdxUpkeep, TwoProgramsAppendingAndUpdatingAtOnce) {
  TTempFolder folder;
  const std::string path =
      EmptyFoxTable(folder, {TCdxTag("NAME", "NAME"), TCdxTag("ID", "ID").WithKeyLength(4)});
  constexpr int kEach = 150;
  std::vector<pid_t> children;
  for (int program = 0; program < 2; ++program) {
    // Each child opens its own table on the same path, so the two programs meet only in the files.
    const pid_t pid = fork();
    if (pid == 0) {
      int status = 0;
      try {
        TDbfTable table;
        table.SetTableName(path);
        table.Open();
        for (int i = 0; i < kEach; ++i) {
          // The suffix 'a' or 'b' keeps the two programs' names apart, while both use IDs 0 to
          // 149.
          Append(table, Name(i) + static_cast<char>('a' + program), i, "", "1");
          // Every third record just appended gets its ID negated (0 stays 0), so an update follows
          // the append.
          if (i % 3 == 0) {
            table.Edit();
            table.FieldByName("ID").SetAsInteger(-i);
            table.Post();
          }
        }
      } catch (...) {
        status = 1;
      }
      // _exit skips the child's copy of the exit handlers and destructors, so only the parent
      // reports results.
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
  table.SetTableName(path);
  table.Open();
  // 300 records means neither program lost an append.
  EXPECT_EQ(table.RecordCount(), 2 * kEach);
  ExpectTagsRight(table);
}

}  // namespace
}  // namespace varkelo
