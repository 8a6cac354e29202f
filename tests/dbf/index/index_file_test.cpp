// Index files at open, with .mdx and .ndx files built byte by byte: the two
// tag layouts, the tag definitions the table lists, the checks that stop an
// open, the sort-order check, and damaged or hostile files that leave the
// index unused without reading or writing outside what they hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TMdxTag;
using test::TTempFolder;

// A dBase IV table (language driver 0x57) announcing a production index.
TDbfBuilder IndexedTable(std::uint8_t version = 0x03) {
  TDbfBuilder builder(version);
  builder.LanguageId(0x57)
      .ProductionIndex(1)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 5)
      .Field("BORN", 'D', 8)
      .Record({"Rossi", "5", "20240101"})
      .Record({"Bianchi", "7", ""});
  return builder;
}

// The second tag's key length is 23: 10 for NAME, 5 for STR(QTY,5) and 8 for DTOS(BORN). Tags()
// reads that tag back as descending and unique.
TMdxBuilder TwoTags(bool dbase7 = false) {
  TMdxBuilder mdx(dbase7);
  mdx.LanguageId(0x57)
      .Tag({"NAME", "NAME"})
      .Tag({dbase7 ? "A_RATHER_LONG_TAG_NAME" : "KEY", "UPPER(NAME)+STR(QTY,5)+DTOS(BORN)", 0x48,
            'C', 23});
  return mdx;
}

// Unique is true for a tag marked either unique or primary, as Tags() fills it.
struct TTagInfo {
  std::string Name;
  std::string Expression;
  bool Descending;
  bool Unique;
  bool operator==(const TTagInfo&) const = default;
};

// Only the Temporary definitions come from the opened index. They go away at Close, while
// definitions listed before the open stay.
std::vector<TTagInfo> Tags(const TDbfTable& table) {
  std::vector<TTagInfo> tags;
  for (const TDbfIndexDef& def : table.IndexDefs())
    if (def.Temporary)
      tags.push_back({def.IndexFile, def.SortField, def.Has(ixDescending),
                      def.Has(ixUnique) || def.Has(ixPrimary)});
  return tags;
}

// A definition the caller lists before the open.
TDbfIndexDef Listed(const std::string& indexFile, const std::string& key) {
  TDbfIndexDef def;
  def.IndexFile = indexFile;
  def.SortField = key;
  return def;
}

// One folder and one table serve each test, and Open defaults to read-only.
class IndexFiles : public ::testing::Test {
 protected:
  std::string Table(const TDbfBuilder& builder, const std::string& name = "t.dbf") {
    return builder.WriteTo(FFolder.Path() / name);
  }
  std::string Mdx(const TMdxBuilder& builder, const std::string& name = "t.mdx") {
    return builder.WriteTo(FFolder.File(name));
  }
  void Open(const std::string& path, bool readOnly = true) {
    FTable.SetTableName(path);
    FTable.SetReadOnly(readOnly);
    FTable.Open();
  }
  // Returns the open's error text, or "opened" on success, and a failed open must leave the table
  // inactive.
  std::string OpenError(const std::string& path) {
    try {
      Open(path);
    } catch (const Exception& e) {
      EXPECT_FALSE(FTable.Active());
      return e.what();
    }
    return "opened";
  }

  TTempFolder FFolder;
  TDbfTable FTable;
};

TEST_F(IndexFiles, TheTagsOfBothLayoutsBecomeIndexDefinitions) {
  for (const bool dbase7 : {false, true}) {
    SCOPED_TRACE(dbase7 ? "dBase 7" : "dBase IV");
    // Closes the table opened by the previous pass before its files are rewritten.
    FTable.Close();
    const std::string path = Table(IndexedTable());
    Mdx(TwoTags(dbase7));
    Open(path);
    const std::string second = dbase7 ? "A_RATHER_LONG_TAG_NAME" : "KEY";
    EXPECT_EQ(Tags(FTable),
              (std::vector<TTagInfo>{{"NAME", "NAME", false, false},
                                     {second, "UPPER(NAME)+STR(QTY,5)+DTOS(BORN)", true, true}}));
    const TIndexFile* mdx = FTable.DbfFile()->MdxFile();
    ASSERT_NE(mdx, nullptr);
    EXPECT_EQ(mdx->IndexVersion(), dbase7 ? xBaseVII : xBaseIV);
    EXPECT_EQ(mdx->TagCount(), 2);
    EXPECT_EQ(mdx->UpdateMode(), umAll);
    // Lookup ignores case: "key" finds the dBase IV tag and the long name finds the dBase 7 tag,
    // each only in its own layout.
    EXPECT_EQ(FTable.DbfFile()->GetIndexByName("key") == mdx, !dbase7);
    EXPECT_EQ(FTable.DbfFile()->GetIndexByName("a_rather_long_tag_name") == mdx, dbase7);
    EXPECT_EQ(FTable.RecordCount(), 2);
    FTable.Close();
    EXPECT_TRUE(Tags(FTable).empty());
  }
}

// The D tag's flags make it primary but not unique. The listed OWN definition keeps its own sort
// field, and the file's tag of that name is not added a second time.
TEST_F(IndexFiles, ADistinctTagIsPrimaryAndTheListedDefinitionsStay) {
  const std::string path = Table(IndexedTable());
  Mdx(TMdxBuilder().LanguageId(0x57).Tag({"D", "QTY", 0x60, 'N', 8}).Tag({"OWN", "NAME"}));
  FTable.IndexDefs().push_back(Listed("OWN", "custom"));
  Open(path);
  ASSERT_EQ(FTable.IndexDefs().size(), 2u);
  EXPECT_EQ(FTable.IndexDefs()[0].SortField, "custom");
  EXPECT_TRUE(FTable.IndexDefs()[1].Has(ixPrimary));
  EXPECT_FALSE(FTable.IndexDefs()[1].Has(ixUnique));
  FTable.Close();
  EXPECT_EQ(FTable.IndexDefs().size(), 1u);
}

// The table announces a production index that is missing, and an open for writing clears that
// announcement.
TEST_F(IndexFiles, AMissingIndexIsUnlinkedWithTodaysDate) {
  const std::string path = Table(IndexedTable());
  Open(path, false);
  EXPECT_TRUE(Tags(FTable).empty());
  FTable.Close();
  const std::string bytes = TTempFolder::Read(path);
  // Byte 28 is the flag that was cleared. Bytes 1 to 3 hold the year less 1900, the month and the
  // day.
  EXPECT_EQ(bytes[28], 0);
  const TDateParts today = DecodeDate(Now());
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.Year - 1900);
  EXPECT_EQ(bytes[2], today.Month);
  EXPECT_EQ(bytes[3], today.Day);
}

// Neither the bytes nor the modification time of the .mdx change over an open for writing and a
// close, and byte 28 keeps the link.
TEST_F(IndexFiles, OpeningAndClosingWritesNothingToTheIndex) {
  const std::string path = Table(IndexedTable());
  const std::string mdx = Mdx(TwoTags());
  const std::string before = TTempFolder::Read(mdx);
  // Nanoseconds are compared as well, so a write within the same second still shows.
  struct stat was {};
  ::stat(mdx.c_str(), &was);
  Open(path, false);
  EXPECT_EQ(Tags(FTable).size(), 2u);
  FTable.Close();
  struct stat now {};
  ::stat(mdx.c_str(), &now);
  EXPECT_EQ(TTempFolder::Read(mdx), before);
  EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  EXPECT_EQ(TTempFolder::Read(path)[28], 1);
}

// The measured lengths are 11 × 10 = 110 and 10 + 91 = 101.
TEST_F(IndexFiles, KeysThatCannotBeBuiltStopTheOpen) {
  const struct {
    TMdxTag Tag;
    const char* Message;
  } cases[] = {
      {{"BAD", "UPPER(NOPE)"}, "Index based on unknown field \"NOPE\"."},
      {{"BAD", "NAME+"}, "Index based on unknown field \"+\"."},
      {{"BAD", "(NAME"}, "Unequal brackets"},
      {{"BAD", "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME"},
       "Index result for \"NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME\" too long, "
       ">100 characters (110)."},
      {{"BAD", "UPPER(NAME)+STR(QTY,91)"},
       "Index result for \"UPPER(NAME)+STR(QTY,91)\" too long, >100 characters (101)."},
  };
  // The NAME tag is good, so each refusal comes from the second tag of the rewritten t.mdx.
  const std::string path = Table(IndexedTable());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag.Expression);
    Mdx(TMdxBuilder().LanguageId(0x57).Tag({"NAME", "NAME"}).Tag(c.Tag));
    EXPECT_EQ(OpenError(path), c.Message);
  }
  // A tag on a memo field stops the open because of the field type.
  const std::string memo =
      Table(TDbfBuilder(0x83).ProductionIndex(1).Field("NOTE", 'M', 10), "m.dbf");
  Mdx(TMdxBuilder().Tag({"N", "NOTE"}), "m.mdx");
  EXPECT_EQ(OpenError(memo), "Field \"NOTE\" is an invalid field type to base index on.");
}

// A key that computes is measured as dBase computes it: 2*40+10 is 90, so
// NAME (10) and STR(QTY,90) make the longest key allowed, 100; one more
// character is refused, with the measured length.
TEST_F(IndexFiles, KeysThatComputeAreMeasuredAsDBaseComputes) {
  const std::string path = Table(IndexedTable());
  // 100-5-5 is 90, so NAME plus the STR makes 100. STR(-QTY,10-3-2) is 5 wide, giving 15 with
  // NAME. 2*40+11 is 91, giving 101.
  const struct {
    const char* Expression;
    std::uint16_t StoredLength;
    const char* Outcome;
  } cases[] = {
      {"NAME+STR(QTY,2*40+10)", 100, "opened"},
      {"NAME+STR(QTY,100-5-5)", 100, "opened"},
      {"STR(-QTY,10-3-2)+UPPER(NAME)", 15, "opened"},
      {"NAME+STR(QTY,2*40+11)", 100,
       "Index result for \"NAME+STR(QTY,2*40+11)\" too long, >100 characters (101)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expression);
    // A case that opened leaves the table active, so it is closed before the next case.
    FTable.Close();
    Mdx(TMdxBuilder().LanguageId(0x57).Tag({"K", c.Expression, 0, 'C', c.StoredLength}));
    EXPECT_EQ(OpenError(path), c.Outcome);
    if (FTable.Active()) {
      EXPECT_EQ(Tags(FTable), (std::vector<TTagInfo>{{"K", c.Expression, false, false}}));
    }
  }
}

// The .mdx names driver 0x01 while the table names 0x57.
TEST_F(IndexFiles, ALanguageDriverMismatchOpensTheTableWithoutTheIndex) {
  const std::string path = Table(IndexedTable());
  Mdx(TwoTags().LanguageId(0x01));
  // With no handler, the table opens for writing without the index but keeps its link in byte 28.
  Open(path, false);
  EXPECT_TRUE(Tags(FTable).empty());
  EXPECT_EQ(FTable.DbfFile()->MdxFile(), nullptr);
  FTable.Close();
  EXPECT_EQ(TTempFolder::Read(path)[28], 1);

  // A handler told of the mismatch chooses lsBinary, and the tags are then used.
  TLocaleError told = leNone;
  FTable.OnLocaleError = [&told](TLocaleError& error, TLocaleSolution& solution) {
    told = error;
    solution = lsBinary;
  };
  Open(path);
  EXPECT_EQ(told, leTableIndexMismatch);
  EXPECT_EQ(Tags(FTable).size(), 2u);
  FTable.Close();
  // lsNoEdit opens the index too, but forced read-only.
  FTable.OnLocaleError = [](TLocaleError&, TLocaleSolution& solution) { solution = lsNoEdit; };
  Open(path);
  ASSERT_NE(FTable.DbfFile()->MdxFile(), nullptr);
  EXPECT_TRUE(FTable.DbfFile()->MdxFile()->ForceReadOnly());
}

// An index without tags still opens, with umCurrent as its mode where two tags gave umAll, and the
// records keep the file's order.
TEST_F(IndexFiles, AnIndexWithoutTagsLeavesThePhysicalOrder) {
  const std::string path = Table(IndexedTable());
  Mdx(TMdxBuilder().LanguageId(0x57));
  Open(path);
  ASSERT_NE(FTable.DbfFile()->MdxFile(), nullptr);
  EXPECT_EQ(FTable.DbfFile()->MdxFile()->TagCount(), 0);
  EXPECT_EQ(FTable.DbfFile()->MdxFile()->UpdateMode(), umCurrent);
  EXPECT_TRUE(Tags(FTable).empty());
  EXPECT_EQ(FTable.RecordCount(), 2);
}

// Neither a name matching no tag nor an .ndx name the table has not opened is kept, and the first
// record stays first in the file.
TEST_F(IndexFiles, AnUnknownIndexNameKeepsThePhysicalOrder) {
  const std::string path = Table(IndexedTable());
  Mdx(TwoTags());
  FTable.SetIndexName("  NOSUCH ");
  Open(path);
  EXPECT_EQ(FTable.IndexName(), "");
  FTable.SetIndexName("other.ndx");
  EXPECT_EQ(FTable.IndexName(), "");
  EXPECT_EQ(FTable.FieldByName("NAME").AsString(), "Rossi");
}

TEST_F(IndexFiles, DamagedOrHostileFilesLeaveTheIndexUnused) {
  const std::string path = Table(IndexedTable());
  // Several cases overwrite the page the builder gives to tag 0's root.
  const std::uint32_t root = TMdxBuilder::RootBlockOf(0);
  // Entries of 16 bytes (key length 10).
  const struct {
    const char* What;
    TMdxBuilder Mdx;
  } cases[] = {
      {"more than 47 tags", TwoTags().StoredTagCount(48)},
      {"a tag table past the header", TwoTags().TagEntrySize(255).StoredTagCount(7)},
      {"a tag header outside the file", TMdxBuilder().Tag({"N", "NAME", 0, 'C', 10, 4000})},
      {"a tag header inside the file header", TMdxBuilder().Tag({"N", "NAME", 0, 'C', 10, 1})},
      {"a root outside the file",
       TMdxBuilder().Tag({"N", "NAME", 0, 'C', 10, std::nullopt, 100000})},
      {"an entry count that runs past the page",
       TMdxBuilder().Tag({"N", "NAME"}).Page(root, TMdxBuilder::PageWith(200, 16, {1}))},
      {"an inner page pointing to itself",
       TMdxBuilder().Tag({"N", "NAME"}).Page(root, TMdxBuilder::PageWith(1, 16, {root, 9}))},
      {"a chain that points back up", TMdxBuilder()
                                          .Tag({"N", "NAME"})
                                          .Page(root, TMdxBuilder::PageWith(1, 16, {root + 2, 9}))
                                          .Page(root + 2, TMdxBuilder::PageWith(1, 16, {root, 9}))},
      {"an inner page pointing outside the file",
       TMdxBuilder().Tag({"N", "NAME"}).Page(root, TMdxBuilder::PageWith(1, 16, {70000, 9}))},
  };
  // Each damaged file is dropped whole: no index and no tag definitions, both records still read,
  // the .mdx unchanged and byte 28 left at 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FTable.Close();
    const std::string mdx = Mdx(c.Mdx);
    const std::string before = TTempFolder::Read(mdx);
    Open(path, false);
    EXPECT_EQ(FTable.DbfFile()->MdxFile(), nullptr);
    EXPECT_TRUE(Tags(FTable).empty());
    EXPECT_EQ(FTable.RecordCount(), 2);
    FTable.Close();
    EXPECT_EQ(TTempFolder::Read(mdx), before);
    EXPECT_EQ(TTempFolder::Read(path)[28], 1);
  }
}

TEST_F(IndexFiles, ATreeIsDescendedToItsFirstLeafAndImpossibleSizesRepaired) {
  const std::string path = Table(IndexedTable());
  const std::uint32_t root = TMdxBuilder::RootBlockOf(0);
  // Root -> inner page -> leaf; the tag header claims 2000 keys of 200 bytes.
  Mdx(TMdxBuilder()
          .LanguageId(0x57)
          .Tag({"N", "NAME", 0, 'C', 150, std::nullopt, std::nullopt, 2000, 200})
          .Page(root, TMdxBuilder::PageWith(1, 104, {root + 2, 30}))
          .Page(root + 2, TMdxBuilder::PageWith(1, 104, {root + 4, 31}))
          .Page(root + 4, TMdxBuilder::PageWith(2, 104, {1, 2})));
  Open(path);
  // The cast yields nullptr, and the ASSERT fails, unless tag N lives in a dBase index file.
  auto* mdx = dynamic_cast<TDbaseIndexFile*>(FTable.DbfFile()->GetIndexByName("N"));
  ASSERT_NE(mdx, nullptr);
  mdx->SetIndexName("n");
  EXPECT_EQ(mdx->SelectedIndex(), 0);
  // The claimed key length of 150 comes back as 100.
  EXPECT_EQ(mdx->KeyLength(), 100);
  // Selecting the tag descends from the root through both inner pages to the two-entry leaf at
  // root + 4.
  ASSERT_NE(mdx->Leaf(), nullptr);
  EXPECT_EQ(mdx->Leaf()->Block(), static_cast<std::int32_t>(root + 4));
  EXPECT_EQ(mdx->Leaf()->EntryCount(), 2);
  // An unknown name leaves tag N selected.
  mdx->SetIndexName("unknown");
  EXPECT_EQ(mdx->SelectedIndex(), 0);
}

// The .mdx beside this FoxPro table has a key on an unknown field, yet the open does not fail.
TEST_F(IndexFiles, FoxProTablesNeverLookForAProductionIndex) {
  const std::string path = Table(TDbfBuilder(0x30).ProductionIndex(1).Field("NAME", 'C', 4));
  Mdx(TMdxBuilder().Tag({"BAD", "NOPE"}));
  Open(path, false);
  EXPECT_EQ(FTable.DbfFile()->MdxFile(), nullptr);
}

// With the production-index flag cleared, only the listed .ndx opens, and its key is read from the
// file.
TEST_F(IndexFiles, SingleIndexFilesNamedInTheDefinitionsAreOpened) {
  const std::string path = Table(IndexedTable().ProductionIndex(0));
  FFolder.Write("names.ndx", test::NdxFile("UPPER(NAME)"));
  FTable.IndexDefs().push_back(Listed("names.ndx", ""));
  Open(path);
  ASSERT_EQ(FTable.DbfFile()->IndexFiles().size(), 1u);
  const TIndexFile& ndx = *FTable.DbfFile()->IndexFiles()[0];
  EXPECT_EQ(ndx.IndexVersion(), xBaseIII);
  EXPECT_EQ(ndx.Expression(), "UPPER(NAME)");
  EXPECT_TRUE(Tags(FTable).empty());
  // The .ndx is found by the table's folder path followed by its file name.
  EXPECT_NE(FTable.DbfFile()->GetIndexByName(FTable.FilePathFull() + "names.ndx"), nullptr);
  FTable.Close();

  // The rewritten .ndx names an unknown field and stops the open with the same message an .mdx tag
  // gives.
  FFolder.Write("names.ndx", test::NdxFile("NOPE"));
  EXPECT_EQ(OpenError(path), "Index based on unknown field \"NOPE\".");
}

}  // namespace
}  // namespace varkelo
