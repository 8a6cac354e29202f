/*
 * Exercises TDbfTable against small dBase files that the test builders write into temporary
 * folders, mostly opened read-only. Helpers build a one-field NAME table, open it read-only,
 * collect the visible NAME values by walking the cursor from First to Eof, and forge bookmarks
 * from raw record numbers. The tests cover counting and hiding deleted slots, navigation,
 * bookmarks, field naming, system fields, file changes made by another writer while the table is
 * open, path resolution, field definitions, memo streams, code-page translation and filtering.
 * Each test writes its own files, so tests share no state.
 */
#include "dbf/dbf_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/dbf_table_path.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::ErrorOf;
using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

// A dBase IV table of one character field NAME(8) with one record per name.
TDbfBuilder NameTable(const std::vector<std::string>& names,
                      const std::vector<bool>& deleted = {}) {
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57).Field("NAME", 'C', 8);
  // `deleted` may be shorter than `names`; slots past its end are written as live records, so the
  // default {} gives a table with nothing deleted.
  for (std::size_t i = 0; i < names.size(); ++i)
    builder.Record({names[i]}, i < deleted.size() && deleted[i]);
  return builder;
}

// ReadOnly is set before Open because an active table refuses SetReadOnly, as
// FolderCannotChangeWhileOpen shows.
void OpenReadOnly(TDbfTable& table, const std::string& path) {
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
}

// The NAME values the table shows, first to last.
std::vector<std::string> Names(TDbfTable& table) {
  // Starts with First, so each call rewinds and sees the whole table, and it leaves the cursor at
  // Eof; OnlyTheAsteriskHidesARecord relies on this when it calls it twice.
  std::vector<std::string> names;
  for (table.First(); !table.Eof(); table.Next())
    names.push_back(table.FieldByName("NAME").AsString());
  return names;
}

std::vector<std::string> FieldNames(const TDbfTable& table) {
  std::vector<std::string> names;
  for (const auto& field : table.Fields()) names.push_back(field->FieldName());
  return names;
}

// Places the four bytes of recNo, in host byte order, at the front of an otherwise zeroed
// bookmark; BookmarksNameRecordSlots checks that this matches what GetBookmark returns (compare
// gives 0).
TBookmark Bookmark(std::int32_t recNo) {
  TBookmarkData data{};
  std::memcpy(data.data(), &recNo, sizeof recNo);
  return data;
}

// With no records, Bof and Eof are both true and RecNo is 0; Last on an empty table must not
// raise.
TEST(DbfTable, EmptyTableIsAtEndAndBeginning) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table, NameTable({}).WriteTo(folder.File("empty.dbf")));
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.Bof());
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecNo(), 0);
  table.Last();
  EXPECT_TRUE(table.IsEmpty());
}

// RecordCount counts slots, deleted ones included (3 here), while navigation hides all three, so
// the table still reads as empty.
TEST(DbfTable, DeletedRecordsAreCountedButSkipped) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table,
               NameTable({"A", "B", "C"}, {true, true, true}).WriteTo(folder.File("gone.dbf")));
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(Names(table).empty());
}

TEST(DbfTable, OnlyTheAsteriskHidesARecord) {
  TTempFolder folder;
  TDbfBuilder builder = NameTable({});
  // Seven flag bytes, one per record a..g; the length 7 is passed explicitly because the string
  // holds a NUL byte that would otherwise end it. Only b and f carry the asterisk, and every other
  // flag leaves its record visible.
  const std::string flags(" *\0D#*\x1A", 7);
  const std::string names = "abcdefg";
  for (std::size_t i = 0; i < flags.size(); ++i)
    builder.RawRecord(flags.substr(i, 1) + names.substr(i, 1) + "       ");
  const std::string path = builder.WriteTo(folder.File("flags.dbf"));
  TDbfTable table;
  OpenReadOnly(table, path);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "c", "d", "e", "g"}));
  // With ShowDeleted the two hidden records return in slot order, and IsDeleted is true for
  // exactly those two.
  table.SetShowDeleted(true);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  std::vector<bool> deleted;
  for (table.First(); !table.Eof(); table.Next()) deleted.push_back(table.IsDeleted());
  EXPECT_EQ(deleted, (std::vector<bool>{false, true, false, false, false, true, false}));
}

TEST(DbfTable, ShowDeletedOnAnOpenTableRereadsTheRecordOnView) {
  TTempFolder folder;
  TDbfTable table;
  // Set before Open, so the deleted first record A is shown; turning it off while A is current
  // moves the cursor on to B, slot 2.
  table.SetShowDeleted(true);
  OpenReadOnly(table,
               NameTable({"A", "B", "C"}, {true, false, false}).WriteTo(folder.File("show.dbf")));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "A");
  table.SetShowDeleted(false);
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
  EXPECT_EQ(table.RecNo(), 2);
}

// Duplicates are found without regard to case ("a" clashes with "A"). A clashing name gets the
// first free number suffix: the third X tries X2, held by the first field, and becomes X3; a field
// literally named A2 clashes with the renamed second A and becomes A22.
TEST(DbfTable, FieldNamesAreMadeUnique) {
  struct Case {
    std::vector<std::string> read;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"A", "A", "A"}, {"A", "A2", "A3"}},
      {{"A", "A", "A2"}, {"A", "A2", "A22"}},
      {{"A", "a", "B"}, {"A", "A2", "B"}},
      {{"X2", "X", "X"}, {"X2", "X", "X3"}},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    TDbfBuilder builder(0x03);
    for (const std::string& name : c.read) builder.Field(name, 'C', 2);
    builder.Record({"1", "2", "3"});
    TDbfTable table;
    OpenReadOnly(table, builder.WriteTo(folder.File("names.dbf")));
    EXPECT_EQ(FieldNames(table), c.shown);
    // The table file's definitions carry the new names as well.
    for (int i = 0; i < table.FieldCount(); ++i)
      EXPECT_EQ(table.DbfFieldDef(i)->FieldName(), c.shown[static_cast<std::size_t>(i)]);
    // Reading the third field's value shows renaming does not shift which bytes a field reads.
    EXPECT_EQ(table.Fields()[2].AsString(), "3");
  }
}

TEST(DbfTable, SystemFieldsAreHiddenAndTheOthersReadTheirOwnBytes) {
  TTempFolder folder;
  // The null-flags field is a system field: it must be hidden from Fields and FieldDefs. The
  // expectations show its entry 0 marks QTY null in the second record, while NAME, which has no
  // null flag, still reads "cd".
  TDbfBuilder trailing(0x30);
  trailing.LanguageId(0x03)
      .Field("NAME", 'C', 4)
      .Field("QTY", 'N', 3, 0, 0x02)
      .NullFlagsField()
      .Record({"ab", " 12", test::NullFlags({})})
      .Record({"cd", "  7", test::NullFlags({0})});
  // A system field ahead of the data fields must not shift them.
  TDbfBuilder leading(0x30);
  leading.LanguageId(0x03)
      .NullFlagsField()
      .Field("NAME", 'C', 4)
      .Field("QTY", 'N', 3, 0, 0x02)
      .Record({test::NullFlags({}), "ab", " 12"})
      .Record({test::NullFlags({0}), "cd", "  7"});
  for (const TDbfBuilder* builder : {&trailing, &leading}) {
    TDbfTable table;
    OpenReadOnly(table, builder->WriteTo(folder.File("vfp.dbf")));
    EXPECT_EQ(FieldNames(table), (std::vector<std::string>{"NAME", "QTY"}));
    EXPECT_EQ(table.FieldDefs().Count(), 2);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "ab");
    EXPECT_EQ(table.FieldByName("QTY").AsInteger(), 12);
    table.Next();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "cd");
    EXPECT_TRUE(table.FieldByName("QTY").IsNull());
    // The level follows the version byte of the file; TableLevelAndVersion checks more of these
    // pairs.
    EXPECT_EQ(table.TableLevel(), 30);
  }
}

// The header claims 10 records and has no end marker, but the file holds 12 nine-byte records plus
// the five bytes " PART". The count follows whole slots: 12*9+5 = 113 bytes gives 12, and the
// fragment is ignored.
TEST(DbfTable, RecordCountFollowsTheWholeSlotsOfTheFile) {
  TTempFolder folder;
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("R" + std::to_string(i));
  TDbfBuilder builder = NameTable(names);
  builder.StoredRecordCount(10).NoEofMarker();
  // Half a record behind the twelfth.
  const std::string path =
      folder.Write("count.dbf", builder.Build() + std::string(" PARTIAL").substr(0, 5));
  // Kept to prove afterwards that the read-only open never rewrote the stored count.
  const std::string before = TTempFolder::Read(path);
  {
    TDbfTable table;
    OpenReadOnly(table, path);
    EXPECT_EQ(table.RecordCount(), 12);
    EXPECT_EQ(Names(table), names);
    table.Last();
    EXPECT_EQ(table.RecNo(), 12);
  }
  // Read-only: the wrong stored count is left as it is.
  EXPECT_EQ(TTempFolder::Read(path), before);
}

TEST(DbfTable, ReadAheadServesTheSameRecords) {
  TTempFolder folder;
  std::vector<std::string> names;
  for (int i = 1; i <= 40; ++i) names.push_back("N" + std::to_string(i));
  std::vector<bool> deleted(names.size());
  // Every seventh record from index 0 is deleted (N1, N8, ..., N36); index 39 survives, so Last
  // still shows N40.
  for (std::size_t i = 0; i < deleted.size(); i += 7) deleted[i] = true;
  const std::string path = NameTable(names, deleted).WriteTo(folder.File("ahead.dbf"));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!deleted[i]) expected.push_back(names[i]);
  // Windows smaller than, equal to and larger than a record, and larger than the file.
  for (const std::size_t window :
       {std::size_t{5}, std::size_t{9}, std::size_t{64}, std::size_t{4096}}) {
    TDbfTable table;
    // Set before Open; window 9 equals one record exactly, 5 is smaller, 64 spans several records
    // and 4096 the whole file.
    table.SetReadAhead(window);
    OpenReadOnly(table, path);
    EXPECT_EQ(Names(table), expected) << window;
    table.Last();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "N40");
  }
}

TEST(DbfTable, CurrentRecordImageIsTheStoredRecord) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table, NameTable({"A", "B"}, {true}).WriteTo(folder.File("image.dbf")));
  // The first record A is deleted, so B is current; the image is its raw nine bytes, leading space
  // flag included. A closed table and an empty one both give an empty span.
  const std::span<const std::uint8_t> image = table.CurrentRecordImage();
  EXPECT_EQ(std::string(image.begin(), image.end()), " B       ");
  table.Close();
  EXPECT_TRUE(table.CurrentRecordImage().empty());
  TDbfTable empty;
  OpenReadOnly(empty, NameTable({}).WriteTo(folder.File("none.dbf")));
  EXPECT_TRUE(empty.CurrentRecordImage().empty());
}

// Without an end marker, appending nine bytes adds exactly one whole slot; the test expects Next
// from B to notice it and RecordCount to rise to 3.
TEST(DbfTable, RecordsAppendedByAnotherProgramBecomeVisible) {
  TTempFolder folder;
  TDbfBuilder builder = NameTable({"A", "B"});
  builder.NoEofMarker();
  const std::string path = builder.WriteTo(folder.File("grow.dbf"));
  TDbfTable table;
  OpenReadOnly(table, path);
  table.Next();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
  EXPECT_EQ(table.RecordCount(), 2);
  std::ofstream(path, std::ios::binary | std::ios::app) << " C       ";
  table.Next();
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "C");
  EXPECT_EQ(table.RecordCount(), 3);
}

// Cutting four bytes leaves C with five of its nine bytes, too few to count as a record; Next then
// sets Eof and leaves the cursor on B.
TEST(DbfTable, RecordCutShortByAnotherProgramIsNotThere) {
  TTempFolder folder;
  TDbfBuilder builder = NameTable({"A", "B", "C"});
  builder.NoEofMarker();
  const std::string path = builder.WriteTo(folder.File("cut.dbf"));
  TDbfTable table;
  OpenReadOnly(table, path);
  table.Next();
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4);
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
}

// Counts AfterScroll calls: moving to record 4 fires once, moving to the record already current
// fires nothing.
TEST(DbfTable, RecNoMovesToARecordAndTellsTheScroll) {
  TTempFolder folder;
  TDbfTable table;
  int scrolls = 0;
  table.AfterScroll = [&scrolls](TDataSet&) { ++scrolls; };
  OpenReadOnly(table, NameTable({"A", "B", "C", "D"}, {false, true}).WriteTo(folder.File("r.dbf")));
  EXPECT_EQ(table.RecNo(), 1);
  table.Next();
  // The deleted second record is stepped over; numbers stay those of the slots.
  EXPECT_EQ(table.RecNo(), 3);
  scrolls = 0;
  table.SetRecNo(4);
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "D");
  EXPECT_EQ(scrolls, 1);
  table.SetRecNo(4);
  EXPECT_EQ(scrolls, 1);
  // A deleted record cannot be shown: the next one is.
  table.SetRecNo(2);
  EXPECT_EQ(table.RecNo(), 3);
}

// Only B is visible (A and C deleted); Next from B sets Eof without leaving it, and Prior sets Bof
// likewise.
TEST(DbfTable, NavigationStopsAtBothEnds) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table,
               NameTable({"A", "B", "C"}, {true, false, true}).WriteTo(folder.File("e.dbf")));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
  table.Prior();
  EXPECT_TRUE(table.Bof());
  EXPECT_EQ(table.RecNo(), 2);
  table.Last();
  EXPECT_EQ(table.RecNo(), 2);
}

// Bookmarks are slot numbers. Past the end (2147483647) lands on C, the last visible slot, and 0
// lands on B, the first; an empty bookmark compares greater than any numbered one and equal to
// another empty one.
TEST(DbfTable, BookmarksNameRecordSlots) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(
      table,
      NameTable({"A", "B", "C", "D"}, {true, false, false, true}).WriteTo(folder.File("b.dbf")));
  table.Next();
  const TBookmark third = table.GetBookmark();
  EXPECT_EQ(table.CompareBookmarks(third, Bookmark(3)), 0);

  table.GotoBookmark(Bookmark(2147483647));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "C");
  table.GotoBookmark(Bookmark(0));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "B");
  table.GotoBookmark(third);
  EXPECT_EQ(table.RecNo(), 3);

  struct Case {
    TBookmark a;
    TBookmark b;
    int expected;
  };
  const Case cases[] = {
      {Bookmark(1), Bookmark(2), -1},  {Bookmark(2), Bookmark(1), 1},
      {Bookmark(2), Bookmark(2), 0},   {Bookmark(-1), Bookmark(1), -1},
      {Bookmark(300), Bookmark(2), 1}, {{}, Bookmark(1), 1},
      {Bookmark(1), {}, -1},           {{}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(table.CompareBookmarks(c.a, c.b), c.expected);
}

// Default level is 4; 5 is no level and is ignored, 7 is accepted. With version byte 0x03 the
// language id alone decides between level 3 and 4 in the cases below.
TEST(DbfTable, TableLevelAndVersion) {
  TTempFolder folder;
  TDbfTable table;
  EXPECT_EQ(table.TableLevel(), 4);
  table.SetTableLevel(5);
  EXPECT_EQ(table.TableLevel(), 4);
  table.SetTableLevel(7);
  EXPECT_EQ(table.TableLevel(), 7);
  EXPECT_EQ(TDbfTable::Version(), "7.00");

  struct Case {
    std::uint8_t version;
    std::uint8_t langId;
    int level;
  };
  for (const Case c :
       {Case{0x03, 0x00, 3}, Case{0x03, 0x57, 4}, Case{0xF5, 0x03, 25}, Case{0x30, 0x03, 30}}) {
    TDbfBuilder builder(c.version);
    builder.LanguageId(c.langId).Field("NAME", 'C', 8).Record({"x"});
    TDbfTable level;
    OpenReadOnly(level, builder.WriteTo(folder.File("level.dbf")));
    EXPECT_EQ(level.TableLevel(), c.level);
    EXPECT_EQ(ErrorOf([&level] { level.SetTableLevel(3); }),
              "Operation cannot be performed on an active dataset");
    // Values that are no level are ignored, open or not.
    EXPECT_EQ(ErrorOf([&level] { level.SetTableLevel(5); }), "");
  }
}

// The message names the full path, and the failed Open leaves the table inactive with RecordCount
// 0.
TEST(DbfTable, MissingFileFailsWithItsFullName) {
  TTempFolder folder;
  TDbfTable table;
  table.SetTableName(folder.File("nowhere.dbf"));
  EXPECT_EQ(ErrorOf([&table] { table.Open(); }),
            "Open: file not found: \"" + folder.File("nowhere.dbf") + "\".");
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.RecordCount(), 0);
}

// Overwriting the version byte makes Open fail, and the table keeps no half-open file: DbfFile
// stays null.
TEST(DbfTable, DamagedFileLeavesTheTableClosed) {
  TTempFolder folder;
  std::string bytes = NameTable({"A"}).Build();
  bytes[0] = 0x07;
  TDbfTable table;
  table.SetTableName(folder.Write("bad.dbf", bytes));
  table.SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&table] { table.Open(); }), "Invalid DBF file.");
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.DbfFile(), nullptr);
}

// A zero record length still opens, giving no fields and no records.
TEST(DbfTable, ZeroLengthsOpenWithNothingInThem) {
  TTempFolder folder;
  TDbfBuilder builder = NameTable({"A", "B"});
  builder.RecordLength(0);
  TDbfTable table;
  OpenReadOnly(table, builder.WriteTo(folder.File("zero.dbf")));
  EXPECT_EQ(table.FieldCount(), 0);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.IsEmpty());
}

// Before any name, FilePath is empty and the full path falls back to DbfBasePath(). A full name is
// split into TableName and a folder ending in "/".
TEST(DbfTable, PathResolution) {
  TTempFolder folder;
  TDbfTable table;
  EXPECT_EQ(table.FilePath(), "");
  EXPECT_EQ(table.FilePathFull(), DbfBasePath());

  table.SetTableName(folder.File("one.dbf"));
  EXPECT_EQ(table.TableName(), "one.dbf");
  EXPECT_EQ(table.FilePath(), folder.Path().string() + "/");
  EXPECT_EQ(table.FilePathFull(), folder.Path().string() + "/");
  // Without a folder the table is looked for where the last one was.
  table.SetTableName("two.dbf");
  EXPECT_EQ(table.FullFileName(), folder.File("two.dbf"));
  table.SetTableName("");
  EXPECT_EQ(table.TableName(), "");
  EXPECT_EQ(table.FilePathFull(), folder.Path().string() + "/");

  // FilePath keeps the relative text as given plus "/", while FilePathFull resolves it against
  // DbfBasePath and collapses "data/.." to "tables/".
  table.SetFilePath("data/../tables");
  EXPECT_EQ(table.FilePath(), "data/../tables/");
  EXPECT_EQ(table.FilePathFull(), DbfBasePath() + "tables/");
  table.SetFilePathFull(folder.Path().string() + "/");
  EXPECT_EQ(table.FilePathFull(), folder.Path().string() + "/");
}

TEST(DbfTable, FolderCannotChangeWhileOpen) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table, NameTable({"A"}).WriteTo(folder.File("open.dbf")));
  EXPECT_EQ(ErrorOf([&table] { table.SetTableName("/elsewhere/other.dbf"); }),
            "Operation cannot be performed on an active dataset");
  // The name part was taken before the folder was refused.
  EXPECT_EQ(table.TableName(), "other.dbf");
  EXPECT_EQ(table.FilePathFull(), folder.Path().string() + "/");
  // ReadOnly, like the folder, cannot change on an open table.
  EXPECT_EQ(ErrorOf([&table] { table.SetReadOnly(false); }),
            "Operation cannot be performed on an active dataset");
}

// InitFieldDefs reads definitions from the named file without opening the table or changing the
// file. An N field with two decimals becomes ftFloat of size 0 and precision 2.
TEST(DbfTable, FieldDefinitionsOfAClosedTable) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57)
      .Field("NAME", 'C', 10)
      .Field("PRICE", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Record({"x", "1.5", "20240305"});
  const std::string path = builder.WriteTo(folder.File("defs.dbf"));
  const std::string before = TTempFolder::Read(path);
  TDbfTable table;
  table.SetTableName(path);
  table.InitFieldDefs();
  ASSERT_EQ(table.FieldDefs().Count(), 3);
  EXPECT_EQ(table.FieldDefs()[0].DataType(), ftString);
  EXPECT_EQ(table.FieldDefs()[0].Size(), 10);
  EXPECT_EQ(table.FieldDefs()[1].DataType(), ftFloat);
  EXPECT_EQ(table.FieldDefs()[1].Size(), 0);
  EXPECT_EQ(table.FieldDefs()[1].Precision(), 2);
  EXPECT_EQ(table.FieldDefs()[2].DataType(), ftDate);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(TTempFolder::Read(path), before);
}

// Italian settings format numbers with a decimal comma, dropping the trailing zero ("12,5"), and
// dates as day/month/year. Leading spaces of the character field are kept, and a blank record
// reads every field as null.
TEST(DbfTable, ValuesComeFromTheRecordImage) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57)
      .Field("NAME", 'C', 10)
      .Field("PRICE", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Record({"  Rossi", "   12.50", "20240229", "T"})
      .Record({"", "", "", ""});
  TDbfTable table;
  table.SetFormatSettings(TFormatSettings::Italian());
  OpenReadOnly(table, builder.WriteTo(folder.File("values.dbf")));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "  Rossi");
  EXPECT_EQ(table.FieldByName("PRICE").AsString(), "12,5");
  EXPECT_EQ(table.FieldByName("BORN").AsString(), "29/02/2024");
  EXPECT_EQ(table.FieldByName("OK").AsString(), "True");
  table.Next();
  for (const auto& field : table.Fields()) EXPECT_TRUE(field->IsNull()) << field->FieldName();
}

// A dBase IV table whose memo field MEMO points at blocks of memo.dbt.
struct TMemoTable {
  std::string path;
  std::string memoPath;
};

// Records one and two point at block 1, tri at block 2, for is blank and fiv points at block 99,
// which is never written; only blocks 1 and 2 exist in memo.dbt.
TMemoTable WriteMemoTable(const TTempFolder& folder) {
  TDbfBuilder builder(0x8B);
  builder.LanguageId(0x57)
      .Field("NAME", 'C', 4)
      .Field("MEMO", 'M', 10)
      .Record({"one", "         1"})
      .Record({"two", "         1"})
      .Record({"tri", "         2"})
      .Record({"for", "          "})
      .Record({"fiv", "        99"});
  TMemoBuilder memo = TMemoBuilder::Dbase(3, 512);
  memo.DbaseIv(1, "first memo").DbaseIv(2, "second memo");
  return {builder.WriteTo(folder.File("memo.dbf")), folder.Write("memo.dbt", memo.Bytes())};
}

std::string MemoText(TDbfTable& table) {
  TBlobStreamRef stream = table.CreateBlobStream(table.FieldByName("MEMO"), bmRead);
  return stream->ReadAll();
}

TEST(DbfTable, MemoStreamsReadEachBlockOnce) {
  TTempFolder folder;
  const TMemoTable files = WriteMemoTable(folder);
  TDbfTable table;
  OpenReadOnly(table, files.path);
  EXPECT_EQ(MemoText(table), "first memo");
  EXPECT_EQ(table.FieldByName("MEMO").AsString(), "first memo");
  // Change block 1 behind the table's back: the second record, which points
  // at the same block, shows what was read for the first.
  std::string memo = TTempFolder::Read(files.memoPath);
  // Block 1 starts at byte 512 and its text at byte 8 of the block, so this turns "first" into
  // "FIRST" on disk.
  memo.replace(512 + 8, 5, "FIRST");
  folder.Write("memo.dbt", memo);
  table.Next();
  EXPECT_EQ(MemoText(table), "first memo");
  table.Next();
  EXPECT_EQ(MemoText(table), "second memo");
  table.Next();
  // A blank pointer reads as null with an empty stream, and pointing at the unwritten block 99
  // also yields an empty stream.
  EXPECT_TRUE(table.FieldByName("MEMO").IsNull());
  EXPECT_EQ(MemoText(table), "");
  table.Next();
  EXPECT_EQ(MemoText(table), "");
  // A new block number reads the file again.
  table.First();
  EXPECT_EQ(MemoText(table), "FIRST memo");
}

// The dataset name appears as the prefix of the mode error. Two read streams for the same field
// and record are one shared object; write modes are refused while the table only browses.
TEST(DbfTable, MemoStreamsAreSharedAndRefuseWritingOutsideEdit) {
  TTempFolder folder;
  TDbfTable table;
  table.SetName("sdfdataset1");
  OpenReadOnly(table, WriteMemoTable(folder).path);
  TField& field = table.FieldByName("MEMO");
  TBlobStreamRef first = table.CreateBlobStream(field, bmRead);
  TBlobStreamRef second = table.CreateBlobStream(field, bmRead);
  EXPECT_EQ(first.Get(), second.Get());
  for (const TBlobStreamMode mode : {bmWrite, bmReadWrite})
    EXPECT_EQ(ErrorOf([&] { table.CreateBlobStream(field, mode); }),
              "sdfdataset1 : Dataset not in edit or insert mode");
  table.Close();
  // A reference outliving the table still reads what it held.
  EXPECT_EQ(first->ReadAll(), "first memo");
}

// Without memo.dbt every memo reads empty, and the read-only open does not create the file.
TEST(DbfTable, MissingMemoFileReadsEveryMemoAsEmpty) {
  TTempFolder folder;
  const TMemoTable files = WriteMemoTable(folder);
  std::filesystem::remove(files.memoPath);
  TDbfTable table;
  OpenReadOnly(table, files.path);
  EXPECT_EQ(MemoText(table), "");
  EXPECT_FALSE(std::filesystem::exists(files.memoPath));
}

// The warning handler fires only for 0x8E, and the action it returns picks the code page:
// read-only keeps 868 with no translation available, forcing OEM gives 850, and forcing ANSI or
// leaving the default gives 1252.
TEST(DbfTable, TranslationModeFollowsTheCodePage) {
  struct Case {
    std::uint8_t langId;
    TDbfLanguageAction action;
    int codePage;
    TDbfTranslationMode mode;
  };
  const Case cases[] = {
      {0x03, laReadOnly, 1252, tmNoneNeeded}, {0x02, laReadOnly, 850, tmSimple},
      {0x26, laReadOnly, 866, tmAdvanced},    {0x8E, laReadOnly, 868, tmNoneAvailable},
      {0x8E, laForceOEM, 850, tmSimple},      {0x8E, laForceANSI, 1252, tmNoneNeeded},
      {0x8E, laDefault, 1252, tmNoneNeeded},  {0x68, laReadOnly, 895, tmAdvanced},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    TDbfBuilder builder(0x03);
    builder.LanguageId(c.langId).Field("NAME", 'C', 8).Record({"x"});
    TDbfTable table;
    int warnings = 0;
    table.OnLanguageWarning = [&](TDbfTable&, TDbfLanguageAction& action) {
      ++warnings;
      action = c.action;
    };
    OpenReadOnly(table, builder.WriteTo(folder.File("cp.dbf")));
    EXPECT_EQ(table.CodePage(), c.codePage) << int{c.langId};
    EXPECT_EQ(table.TranslationMode(), c.mode) << int{c.langId};
    EXPECT_EQ(warnings, c.langId == 0x8E ? 1 : 0);
  }
}

TEST(DbfTable, TranslateConvertsBetweenAnsiAndTheTableCodePage) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x02).Field("NAME", 'C', 8).Record({"x"});
  TDbfTable table;
  OpenReadOnly(table, builder.WriteTo(folder.File("oem.dbf")));
  // e-acute: 0xE9 in 1252, 0x82 in 850.
  EXPECT_EQ(table.Translate("\x82", false), "\xE9");
  // Passing true converts ANSI text into the table code page; false converts the other way.
  EXPECT_EQ(table.Translate("\xE9", true), "\x82");
  // Once OnTranslate is set, it replaces the built-in conversion entirely.
  table.OnTranslate = [](TDbfTable&, std::string_view text, bool) {
    return "<" + std::string(text) + ">";
  };
  EXPECT_EQ(table.Translate("x", true), "<x>");
}

TEST(DbfTable, FilterHandlerSeesEachRecord) {
  TTempFolder folder;
  TDbfTable table;
  std::vector<std::int32_t> seen;
  // Set before Open; the handler accepts every record except the one named B.
  table.OnFilterRecord = [&seen](TDataSet& dataSet, bool& accept) {
    seen.push_back(dataSet.RecNo());
    accept = dataSet.FieldByName("NAME").AsString() != "B";
  };
  OpenReadOnly(table, NameTable({"A", "B", "C"}).WriteTo(folder.File("f.dbf")));
  table.SetFiltered(true);
  // Cleared after SetFiltered so only the walk inside Names is recorded; it must have visited all
  // three slots in order, the rejected B included.
  seen.clear();
  EXPECT_EQ(Names(table), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace varkelo
