// Walking a table in the key order of a tag through the dataset: .mdx tags
// kept by the table's own edits (ascending, descending, FOR), a .ndx made by
// `index create`'s builder, a .cdx; both directions, records flagged deleted
// and filtered out skipped, bookmarks, and edits made while walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/file/index_making.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/indexed_table.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::EmptyIndexedTable;
using test::ErrorOf;
using test::SmallTag;
using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TMdxTag;
using test::TTempFolder;

constexpr std::uint8_t kDescending = 0x08;

struct TRow {
  std::int32_t RecNo = 0;
  std::string Name;
  int Qty = 0;
  bool Deleted = false;
};

void Open(TDbfTable& table, const std::string& path) {
  table.SetName("t");
  table.SetTableName(path);
  table.Open();
}

// Fills QTY when the table has it and ID otherwise, so the FoxPro table can share this helper.
void Append(TDbfTable& table, const std::string& name, int qty) {
  table.Append();
  table.FieldByName("NAME").SetAsString(name);
  table.FieldByName(table.FindField("QTY") != nullptr ? "QTY" : "ID").SetAsInteger(qty);
  table.Post();
}

// Record numbers in the dataset's order, from the first or from the last.
std::vector<std::int32_t> Walk(TDbfTable& table, bool backward = false) {
  std::vector<std::int32_t> records;
  if (backward) {
    for (table.Last(); !table.Bof(); table.Prior()) records.push_back(table.RecNo());
  } else {
    for (table.First(); !table.Eof(); table.Next()) records.push_back(table.RecNo());
  }
  return records;
}

// The rows the predicate keeps, sorted by the comparison (record numbers
// telling equal keys apart), as record numbers.
std::vector<std::int32_t> Sorted(std::vector<TRow> rows,
                                 const std::function<bool(const TRow&)>& keep,
                                 const std::function<bool(const TRow&, const TRow&)>& before) {
  std::erase_if(rows, [&](const TRow& row) { return row.Deleted || !keep(row); });
  std::stable_sort(rows.begin(), rows.end(), before);
  std::vector<std::int32_t> records;
  for (const TRow& row : rows) records.push_back(row.RecNo);
  return records;
}

std::vector<std::int32_t> Reversed(std::vector<std::int32_t> records) {
  std::reverse(records.begin(), records.end());
  return records;
}

// Rows with distinct names and quantities, appended in a shuffled order.
std::vector<TRow> AppendShuffled(TDbfTable& table, int count, unsigned seed) {
  std::vector<int> names(static_cast<std::size_t>(count));
  std::iota(names.begin(), names.end(), 100);
  std::vector<int> quantities(names.size());
  std::iota(quantities.begin(), quantities.end(), -count / 2);
  std::mt19937 random(seed);
  std::shuffle(names.begin(), names.end(), random);
  std::shuffle(quantities.begin(), quantities.end(), random);
  std::vector<TRow> rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Names keep three digits while count is 900 or less, so string order matches numeric order.
    const TRow row{static_cast<std::int32_t>(i + 1), "n" + std::to_string(names[i]), quantities[i]};
    Append(table, row.Name, row.Qty);
    rows.push_back(row);
  }
  return rows;
}

// The names compared here all have one length, so the blanks that pad NAME do not change the
// order.
bool ByName(const TRow& a, const TRow& b) {
  return a.Name < b.Name;
}

TEST(IndexOrder, EveryTagWalksInKeyOrderBothWaysSkippingDeletedAndFilteredRecords) {
  TTempFolder folder;
  TMdxTag positive = SmallTag("POS", "NAME");
  // The expression holds the key, then zero bytes, then the FOR clause, so POS keeps only records
  // with QTY above 0.
  positive.Expression = std::string("NAME") + std::string(216, '\0') + "QTY > 0";
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("NAME", "NAME"),
                                         SmallTag("QTY", "QTY", kDescending, 'N', 12), positive}));
  std::vector<TRow> rows = AppendShuffled(table, 150, 7);
  // Records 10, 20 and so on up to 150 are flagged deleted and drop out of every walk.
  for (TRow& row : rows) {
    if (row.RecNo % 10 != 0) continue;
    table.SetRecNo(row.RecNo);
    table.Delete();
    row.Deleted = true;
  }
  const auto all = [](const TRow&) { return true; };
  // "qty" in lower case finds the QTY tag, which walks in descending order.
  const struct {
    const char* Tag;
    const char* Filter;
    std::vector<std::int32_t> Expected;
  } cases[] = {
      {"NAME", "", Sorted(rows, all, ByName)},
      {"qty", "", Sorted(rows, all, [](const TRow& a, const TRow& b) { return a.Qty > b.Qty; })},
      {"POS", "",
       Sorted(
           rows, [](const TRow& row) { return row.Qty > 0; }, ByName)},
      {"NAME", "QTY < 0",
       Sorted(
           rows, [](const TRow& row) { return row.Qty < 0; }, ByName)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Tag) + " " + c.Filter);
    // Each case starts unfiltered and sets its filter after choosing the tag.
    table.SetFiltered(false);
    table.SetIndexName(c.Tag);
    if (*c.Filter != '\0') {
      table.SetFilterText(c.Filter);
      table.SetFiltered(true);
    }
    EXPECT_EQ(Walk(table), c.Expected);
    EXPECT_EQ(Walk(table, true), Reversed(c.Expected));
  }
  table.SetFiltered(false);
  table.SetIndexName("");
  // With no tag, the records come in file order, and deleted ones are still skipped.
  EXPECT_EQ(Walk(table), Sorted(rows, all, [](const TRow&, const TRow&) { return false; }));
}

TEST(IndexOrder, BookmarksAndEditsKeepTheirPlaceInKeyOrder) {
  TTempFolder folder;
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("NAME", "NAME")}));
  for (const char* name : {"pear", "apple", "fig", "kiwi", "lime", "date", "plum"})
    Append(table, name, 1);
  table.SetIndexName("NAME");
  // apple 2, date 6, fig 3, kiwi 4, lime 5, pear 1, plum 7
  table.First();
  // From apple (record 2), two steps reach fig (record 3).
  table.MoveBy(2);
  ASSERT_EQ(table.RecNo(), 3);
  const TBookmark fig = table.GetBookmark();
  table.Next();
  EXPECT_EQ(table.RecNo(), 4);
  // The bookmark restores record 3 and its place in key order, so Next gives kiwi again.
  table.GotoBookmark(fig);
  EXPECT_EQ(table.RecNo(), 3);
  table.Next();
  EXPECT_EQ(table.RecNo(), 4);

  // kiwi becomes the first key: the walk goes on from its new place.
  table.Edit();
  table.FieldByName("NAME").SetAsString("aaa");
  table.Post();
  // Record 4 stays current at its new first place, so Next gives apple and two Priors run past the
  // start to Bof.
  EXPECT_EQ(table.RecNo(), 4);
  table.Next();
  EXPECT_EQ(table.RecNo(), 2);
  table.Prior();
  table.Prior();
  EXPECT_TRUE(table.Bof());
  EXPECT_EQ(table.RecNo(), 4);

  // An appended record is current at its place in the order.
  Append(table, "grape", 1);
  // grape sorts between fig and lime, so Next gives lime (record 5).
  EXPECT_EQ(table.RecNo(), 8);
  table.Next();
  EXPECT_EQ(table.RecNo(), 5);

  // A deleted record leaves the walk; the next in key order follows.
  table.SetRecNo(3);
  table.Delete();
  // Deleting fig moves to the next record in key order, grape.
  EXPECT_EQ(table.RecNo(), 8);
  EXPECT_EQ(Walk(table), (std::vector<std::int32_t>{4, 2, 6, 8, 5, 1, 7}));

  // Back to the file's order, on the same record.
  table.SetRecNo(6);
  // Leaving the key order keeps record 6 current, and Next follows the file's order to 7.
  table.SetIndexName("");
  EXPECT_EQ(table.RecNo(), 6);
  table.Next();
  EXPECT_EQ(table.RecNo(), 7);
}

TEST(IndexOrder, SingleIndexFilesAndCompoundIndexesGiveTheirOrder) {
  TTempFolder folder;
  {
    SCOPED_TRACE(".ndx");
    const std::string path = TDbfBuilder(0x03)
                                 .LanguageId(0x57)
                                 .Field("NAME", 'C', 10)
                                 .Field("QTY", 'N', 5)
                                 .Record({"pear", "3"})
                                 .Record({"Apple", "7"})
                                 .Record({"fig", "-2"})
                                 .Record({"apple", "1"})
                                 .WriteTo(folder.File("fruit.dbf"));
    TTagDefinition definition;
    definition.Name = "up";
    definition.Key = "UPPER(NAME)";
    CreateSingleIndex(path, folder.File("up.ndx"), definition);
    TDbfTable table;
    TDbfIndexDef def;
    def.IndexFile = "up.ndx";
    table.IndexDefs().push_back(def);
    Open(table, path);
    // Both the bare file name and the full path select the .ndx.
    for (const std::string& name : {std::string("up.ndx"), folder.File("up.ndx")}) {
      table.SetIndexName(name);
      // UPPER makes "Apple" and "apple" equal, so records 2 and 4 keep their record order,
      // followed by fig (3) and pear (1).
      EXPECT_EQ(Walk(table), (std::vector<std::int32_t>{2, 4, 3, 1}));
    }
  }
  {
    SCOPED_TRACE(".cdx");
    const std::string path = TDbfBuilder(0x30)
                                 .LanguageId(0x03)
                                 .ProductionIndex(0x01)
                                 .Field("NAME", 'C', 10)
                                 .Field("ID", 'I', 4)
                                 .WriteTo(folder.File("fox.dbf"));
    TCdxBuilder cdx;
    cdx.Tag(TCdxTag("NAME", "NAME"));
    cdx.Tag(TCdxTag("ID", "ID").WithKeyLength(4).AsDescending());
    cdx.WriteTo(folder.File("fox.cdx"));
    TDbfTable table;
    Open(table, path);
    // Names run from n100 to n499 and IDs from -200 to 199, with every key written by the
    // dataset's appends.
    const std::vector<TRow> rows = AppendShuffled(table, 400, 27);
    const auto all = [](const TRow&) { return true; };
    table.SetIndexName("NAME");
    EXPECT_EQ(Walk(table), Sorted(rows, all, ByName));
    table.SetIndexName("ID");
    const std::vector<std::int32_t> byId =
        Sorted(rows, all, [](const TRow& a, const TRow& b) { return a.Qty > b.Qty; });
    EXPECT_EQ(Walk(table), byId);
    EXPECT_EQ(Walk(table, true), Reversed(byId));
  }
}

TEST(IndexOrder, ATagWhoseKeysAreNotReadCannotGiveAnOrder) {
  TTempFolder folder;
  TDbfTable table;
  Open(table, EmptyIndexedTable(folder, {SmallTag("NAME", "NAME")}, 0x1B));
  // Choosing the tag throws with the reason, and IndexName stays empty.
  EXPECT_EQ(ErrorOf([&] { table.SetIndexName("NAME"); }),
            "The records cannot be walked in the order of \"NAME\": its language driver "
            "DB437US0 sorts by a table this program does not have");
  EXPECT_EQ(table.IndexName(), "");
}

}  // namespace
}  // namespace varkelo
