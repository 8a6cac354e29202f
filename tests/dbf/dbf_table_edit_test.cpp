// Editing a table through the dataset: edits written in place under a record
// lock, appends at the end with the header count and end-of-file marker
// moved, deletion flags, cancelled edits, memo contents and the cases where
// modification is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_handle.h"
#include "data/field_def.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/core/paged_file.h"
#include "dbf/dbf_table.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/mdx_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::ErrorOf;
using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

// A dBase III table NAME C(8), QTY N(5), ON L, DAY D with one record per name.
std::string ItemsTable(const TTempFolder& folder, int records, std::uint8_t version = 0x03) {
  // Each record is 23 bytes, the deletion flag plus 8 + 5 + 1 + 8 field bytes; language 0x57 is
  // the one the code-page test below takes as code page 1252.
  TDbfBuilder builder(version);
  builder.LanguageId(0x57)
      .Field("NAME", 'C', 8)
      .Field("QTY", 'N', 5)
      .Field("ON", 'L', 1)
      .Field("DAY", 'D', 8);
  // Record i is named item followed by i, with QTY i, ON false and DAY 2024-01-01, so name and
  // quantity both show the record's number.
  for (int i = 1; i <= records; ++i)
    builder.Record({"item" + std::to_string(i), std::to_string(i), "F", "20240101"});
  return builder.WriteTo(folder.File("items.dbf"));
}

void OpenTable(TDbfTable& table, const std::string& path) {
  // The dataset name appears in errors such as the read-only refusal checked further down.
  table.SetName("sdfdataset1");
  table.SetTableName(path);
  table.Open();
}

std::uint32_t HeaderCount(const std::string& path) {
  const std::string bytes = TTempFolder::Read(path);
  // The header's record count, a 32-bit little-endian value at bytes 4 to 7.
  return LoadU32LE(bytes.data() + 4);
}

// Whether another opener could take the lock of record n (virtual offset).
bool RecordLockFree(const std::string& path, std::int32_t recNo) {
  // A separate handle tries a one-byte exclusive lock at the record's lock offset; success means
  // no other opener holds that record.
  const TFileHandle probe = TFileHandle::Open(path, TFileAccess::ReadWrite);
  return probe.TryLock(TPagedFile::VirtualLockOffset(recNo), 1, TLockKind::lkExclusive) ==
         TLockResult::lrLocked;
}

// The stored bytes of record n.
std::string RecordBytes(const std::string& path, int recNo) {
  const std::string bytes = TTempFolder::Read(path);
  // Header and record lengths are 16-bit little-endian values at bytes 8 and 10; record n starts
  // at header + (n − 1) × record length.
  const int headerLength = LoadU16LE(bytes.data() + 8);
  const int recordLength = LoadU16LE(bytes.data() + 10);
  return bytes.substr(static_cast<std::size_t>(headerLength + (recNo - 1) * recordLength),
                      static_cast<std::size_t>(recordLength));
}

TEST(DbfTableEdit, EditWritesTheRecordInPlaceUnderALock) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 3);
  TDbfTable table;
  OpenTable(table, path);
  // Next moves to record 2, whose lock Edit takes and Post gives back.
  table.Next();
  table.Edit();
  EXPECT_FALSE(RecordLockFree(path, 2));
  table.FieldByName("NAME").SetAsString("pear");
  table.FieldByName("QTY").SetAsString("-42");
  table.FieldByName("ON").SetAsString("y");
  table.FieldByName("DAY").SetAsDateTime(*TryEncodeDate(2024, 3, 5));
  table.Post();
  EXPECT_TRUE(RecordLockFree(path, 2));
  // Stored forms: blank deletion flag, NAME padded to 8, QTY right-aligned in 5, 'y' kept as T and
  // the date as YYYYMMDD; record 1 and the header count stay as they were.
  EXPECT_EQ(RecordBytes(path, 2), " pear      -42T20240305");
  EXPECT_EQ(RecordBytes(path, 1), " item1   1    F20240101");
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "pear");
  EXPECT_EQ(HeaderCount(path), 3u);
}

TEST(DbfTableEdit, EditStartsFromTheFileNotFromTheView) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 2);
  TDbfTable table;
  table.SetReadAhead(1 << 16);  // also past a window of records read ahead
  OpenTable(table, path);
  {
    // The other dataset posts 77 into record 1 and is destroyed at the end of this block.
    TDbfTable other;
    OpenTable(other, path);
    other.Edit();
    other.FieldByName("QTY").SetAsInteger(77);
    other.Post();
  }
  // The open view still shows the old quantity; Edit rereads the record from the file and gets 77,
  // even with the read-ahead window set.
  EXPECT_EQ(table.FieldByName("QTY").AsInteger(), 1);
  table.Edit();
  EXPECT_EQ(table.FieldByName("QTY").AsInteger(), 77);
  table.Cancel();
}

TEST(DbfTableEdit, CancelReleasesTheLockAndWritesNothing) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 2);
  const std::string before = TTempFolder::Read(path);
  TDbfTable table;
  OpenTable(table, path);
  // The comparison image is taken after Open, since a writable open stamps the date into the
  // header.
  const std::string opened = TTempFolder::Read(path);
  table.Edit();
  table.FieldByName("NAME").SetAsString("changed");
  // Cancel frees record 1's lock, leaves the file as it was after opening, and puts the stored
  // name back into the field.
  table.Cancel();
  EXPECT_TRUE(RecordLockFree(path, 1));
  EXPECT_EQ(TTempFolder::Read(path), opened);
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "item1");
}

TEST(DbfTableEdit, EditOfARecordLockedElsewhereFailsAtOnce) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 2);
  TDbfTable holder;
  OpenTable(holder, path);
  // The holder keeps record 1 locked until its Cancel below.
  holder.Edit();
  TDbfTable table;
  OpenTable(table, path);
  // Edit and Delete fail at once with "Record locked." and the dataset stays in browse state; once
  // the holder cancels, Edit succeeds.
  EXPECT_EQ(ErrorOf([&table] { table.Edit(); }), "Record locked.");
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(ErrorOf([&table] { table.Delete(); }), "Record locked.");
  EXPECT_EQ(table.State(), dsBrowse);
  holder.Cancel();
  table.Edit();
  EXPECT_EQ(table.State(), dsEdit);
  table.Cancel();
}

TEST(DbfTableEdit, AppendGoesToTheEndAndMovesCountAndMarker) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 10);
  TDbfTable table;
  OpenTable(table, path);
  // Insert on the first record still appends, so the new record becomes number 11 of 11.
  table.Insert();
  table.FieldByName("NAME").SetAsString("new");
  table.FieldByName("QTY").SetAsInteger(11);
  table.Post();
  EXPECT_EQ(table.RecNo(), 11);
  EXPECT_EQ(table.RecordCount(), 11);
  EXPECT_EQ(HeaderCount(path), 11u);
  const std::string bytes = TTempFolder::Read(path);
  const int recordLength = LoadU16LE(bytes.data() + 10);
  // The file length is header + 11 records + one marker byte, the marker now behind the new
  // record.
  EXPECT_EQ(bytes.size(),
            static_cast<std::size_t>(LoadU16LE(bytes.data() + 8) + 11 * recordLength + 1));
  EXPECT_EQ(bytes.back(), '\x1A');
  // Unset fields keep the blank record's blanks.
  EXPECT_EQ(RecordBytes(path, 11), " new        11         ");
  // After Post neither the new record's lock nor the one at record number 0 remains taken.
  EXPECT_TRUE(RecordLockFree(path, 11));
  EXPECT_TRUE(RecordLockFree(path, 0));
}

TEST(DbfTableEdit, DeleteFlagsTheRecordAndKeepsTheCount) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 3);
  TDbfTable table;
  OpenTable(table, path);
  table.Next();
  // Delete writes '*' into record 2's deletion flag, keeps both the header count and the dataset's
  // count at 3, and releases the lock.
  table.Delete();
  EXPECT_EQ(RecordBytes(path, 2)[0], '*');
  EXPECT_EQ(HeaderCount(path), 3u);
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_TRUE(RecordLockFree(path, 2));
  // Browsing skips the flagged record, so only item1 and item3 are visited.
  std::vector<std::string> names;
  for (table.First(); !table.Eof(); table.Next())
    names.push_back(table.FieldByName("NAME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"item1", "item3"}));
}

TEST(DbfTableEdit, NumbersThatDoNotFitAreRefusedAndTheRecordKeepsItsValue) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 1);
  TDbfTable table;
  OpenTable(table, path);
  table.Edit();
  // QTY holds 5 characters, so the six digits of 123456 are refused with the field named, and the
  // field keeps its value 1.
  EXPECT_EQ(ErrorOf([&table] { table.FieldByName("QTY").SetAsInteger(123456); }),
            "Value 123456 does not fit field QTY.");
  EXPECT_EQ(table.FieldByName("QTY").AsInteger(), 1);
  table.Cancel();
}

TEST(DbfTableEdit, TextTheCodePageCannotHoldIsRefused) {
  TTempFolder folder;
  const std::string path = ItemsTable(folder, 1);  // language driver 0x57: code page 1252
  TDbfTable table;
  OpenTable(table, path);
  // The two-byte UTF-8 form of the accented letter becomes one byte in the table's code page.
  EXPECT_EQ(table.TextToTable("caf\xC3\xA9"), "caf\xE9");
  // Text with any character the code page lacks is refused as a whole; the message quotes the text
  // as given and names the table and the code page.
  EXPECT_EQ(ErrorOf([&table] { table.TextToTable("\xE2\x82\xAC and \xCE\xA9"); }),
            "Text \"\xE2\x82\xAC and \xCE\xA9\" cannot be stored in table items.dbf: code page "
            "1252 has no form for some of its characters.");
}

// Typed text goes into the code page for every kind whose text is there, and
// stays as it is for the others (wide strings hold UTF-8; numbers parse it).
TEST(DbfTableEdit, TypedTextForAFieldFollowsItsKind) {
  TTempFolder folder;
  TDbfTable table;
  OpenTable(table, ItemsTable(folder, 1));
  const struct {
    TFieldType Kind;
    std::string Stored;
  } cases[] = {
      {ftString, "caf\xE9"},  {ftFixedChar, "caf\xE9"},      {ftMemo, "caf\xE9"},
      {ftFmtMemo, "caf\xE9"}, {ftWideString, "caf\xC3\xA9"}, {ftInteger, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // Each case builds a throwaway field of one kind around the open table and runs the same UTF-8
    // text through TextForField.
    const TFieldDef def("F", c.Kind, 10, false);
    EXPECT_EQ(table.TextForField(TField(table, def), "caf\xC3\xA9"), c.Stored)
        << FieldTypeName(c.Kind);
  }
}

TEST(DbfTableEdit, ModificationIsRefusedWhereItCannotBeKept) {
  TTempFolder folder;
  // The plain table is refused because ReadOnly is set; the other three ask for a writable open
  // and are refused all the same.
  const std::string plain = ItemsTable(folder, 1);
  // An index in a sort order this program has no table for is not kept.
  const std::string indexed = TDbfBuilder(0x03)
                                  .LanguageId(0x1B)
                                  .ProductionIndex(1)
                                  .Field("NAME", 'C', 8)
                                  .Record({"A"})
                                  .WriteTo(folder.File("indexed.dbf"));
  TMdxBuilder().LanguageId(0x1B).Tag({"NAME", "NAME"}).WriteTo(folder.File("indexed.mdx"));
  const TDbfBuilder fox =
      TDbfBuilder(0x30).LanguageId(0x03).ProductionIndex(1).Field("NAME", 'C', 8).Record({"A"});
  // fox and damaged share one table image; only the index file next to each differs, the damaged
  // one being 1024 zero bytes.
  const std::string structural = fox.WriteTo(folder.File("fox.dbf"));
  folder.Write("FOX.CDX", TCdxBuilder().Tag(TCdxTag("NAME", "NAME")).Build());
  const std::string damaged = fox.WriteTo(folder.File("damaged.dbf"));
  folder.Write("damaged.cdx", std::string(1024, '\0'));
  struct Case {
    std::string Path;
    bool ReadOnly;
    std::string Index;
  };
  for (const Case& c : {Case{plain, true, ""}, Case{indexed, false, folder.File("indexed.mdx")},
                        Case{structural, false, folder.File("FOX.CDX")},
                        Case{damaged, false, folder.File("damaged.cdx")}}) {
    SCOPED_TRACE(c.Path);
    // Images taken before opening, to check afterwards that a refused writable open changes
    // neither file beyond the date stamp.
    const std::string table = TTempFolder::Read(c.Path);
    const std::string index = c.Index.empty() ? "" : TTempFolder::Read(c.Index);
    {
      TDbfTable dataset;
      dataset.SetName("sdfdataset1");
      dataset.SetTableName(c.Path);
      dataset.SetReadOnly(c.ReadOnly);
      dataset.Open();
      // CanModify is false, and each of Edit, Insert, Append and Delete fails with the same
      // read-only message, leaving the dataset in browse state.
      EXPECT_FALSE(dataset.CanModify());
      for (const auto& action : std::vector<std::function<void()>>{
               [&dataset] { dataset.Edit(); }, [&dataset] { dataset.Insert(); },
               [&dataset] { dataset.Append(); }, [&dataset] { dataset.Delete(); }})
        EXPECT_EQ(ErrorOf(action), "sdfdataset1 : Dataset is read-only.");
      EXPECT_EQ(dataset.State(), dsBrowse);
    }
    // Only the writable cases carry an index; for them the table is compared from byte 4 on, past
    // the version byte and the date stamp, and the index must be unchanged.
    if (c.Index.empty()) continue;
    // A writable open of a dBase table stamps today's date in its header (bytes 1 to 3).
    EXPECT_EQ(TTempFolder::Read(c.Path).substr(4), table.substr(4));
    EXPECT_EQ(TTempFolder::Read(c.Index), index);
  }
}

TEST(DbfTableEdit, NewVisualFoxProRecordHasNoNullFieldUnlessSetSo) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x30)
                               .Field("NAME", 'C', 4, 0, 0x02)
                               .Field("N", 'I', 4, 0, 0x02)
                               .Field("WHEN", 'T', 8)
                               .Field("AMT", 'B', 8)
                               .NullFlagsField()
                               .WriteTo(folder.File("vfp.dbf"));
  TDbfTable table;
  OpenTable(table, path);
  // After an append that sets only NAME, N reads 0 and not null while WHEN reads null; N becomes
  // null only when cleared explicitly.
  table.Append();
  table.FieldByName("NAME").SetAsString("ab");
  table.Post();
  EXPECT_FALSE(table.FieldByName("NAME").IsNull());
  EXPECT_FALSE(table.FieldByName("N").IsNull());
  EXPECT_EQ(table.FieldByName("N").AsInteger(), 0);
  EXPECT_TRUE(table.FieldByName("WHEN").IsNull());
  table.Append();
  table.FieldByName("N").Clear();
  table.Post();
  EXPECT_TRUE(table.FieldByName("N").IsNull());
  EXPECT_FALSE(table.FieldByName("NAME").IsNull());
}

TEST(DbfTableEdit, LockInformationStaysInsideTheLockField) {
  TTempFolder folder;
  // Room for two characters of the user name after the 8-byte stamp.
  const std::string path = TDbfBuilder(0x03)
                               .LanguageId(0x57)
                               .Field("_DBASELOCK", 'C', 10)
                               .Field("NAME", 'C', 4)
                               .Record({"", "abcd"})
                               .WriteTo(folder.File("lock.dbf"));
  TDbfTable table;
  OpenTable(table, path);
  // Edit writes lock information into _DBASELOCK at record bytes 1 to 10, leaving NAME at bytes 11
  // to 14 untouched.
  table.Edit();
  const std::string locked = RecordBytes(path, 1);
  // Two blanks read as the 16-bit little-endian value 0x2020, so one increment gives 0x2021.
  EXPECT_EQ(LoadU16LE(locked.data() + 1), 0x2021);  // the blanks' counter, raised by one
  // After the 8-byte stamp only two bytes remain, so the user name is cut, or blank-padded, to 2
  // characters.
  EXPECT_EQ(locked.substr(9, 2), (DbfGlobals().UserName() + "  ").substr(0, 2));
  EXPECT_EQ(locked.substr(11), "abcd");
  table.Cancel();
}

TEST(DbfTableEdit, DbaseSevenAutoIncrementFollowsTheHeader) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x04)
                               .LanguageName("DBWINUS0")
                               .Field({"ID", '+', 4, 0, 0, 5})
                               .Field("NAME", 'C', 4)
                               .WriteTo(folder.File("auto.dbf"));
  TDbfTable table;
  OpenTable(table, path);
  for (const char* name : {"a", "b"}) {
    table.Append();
    table.FieldByName("NAME").SetAsString(name);
    table.Post();
  }
  // The two appends take 5 and 6, and the header's next value then reads 7, at byte 68 + 42 = 110
  // in the first field descriptor.
  EXPECT_EQ(table.FieldByName("ID").AsInteger(), 6);
  table.First();
  EXPECT_EQ(table.FieldByName("ID").AsInteger(), 5);
  const std::string bytes = TTempFolder::Read(path);
  EXPECT_EQ(LoadU32LE(bytes.data() + 68 + 42), 7u);
}

// One memo layout: test-name suffix, table version byte, memo file extension and the memo file's
// starting image.
struct TMemoCase {
  const char* Name;
  std::uint8_t Version;
  const char* MemoExtension;
  std::string MemoImage;
};

class DbfTableMemo : public ::testing::TestWithParam<TMemoCase> {};

TEST_P(DbfTableMemo, WrittenMemosReadBackAndReuseTheirBlocks) {
  const TMemoCase& c = GetParam();
  TTempFolder folder;
  const std::string path = TDbfBuilder(c.Version)
                               .LanguageId(0x57)
                               .Field("NAME", 'C', 4)
                               .Field("NOTE", 'M', 10)
                               .Record({"a", ""})
                               .WriteTo(folder.File("memo.dbf"));
  // The memo file takes the table's base name with the layout's extension.
  folder.Write(std::string("memo") + c.MemoExtension, c.MemoImage);
  const std::string longText(1500, 'x');
  std::string reference;
  {
    TDbfTable table;
    OpenTable(table, path);
    table.Edit();
    table.FieldByName("NOTE").SetAsString("first memo");
    table.Post();
    // NOTE follows the flag byte and NAME's 4 bytes, so bytes 5 to 14 hold the memo reference,
    // which must be all digits.
    reference = RecordBytes(path, 1).substr(5, 10);
    EXPECT_EQ(reference.find_first_not_of("0123456789"), std::string::npos) << reference;
    EXPECT_EQ(table.FieldByName("NOTE").AsString(), "first memo");
    // Shorter contents stay in the same block.
    table.Edit();
    table.FieldByName("NOTE").SetAsString("short");
    table.Post();
    EXPECT_EQ(RecordBytes(path, 1).substr(5, 10), reference);
    table.Append();
    // The 1500-character memo of the appended record needs a block of its own, so its reference
    // differs from the first one.
    table.FieldByName("NOTE").SetAsString(longText);
    table.Post();
  }
  // A read-only dataset, opened after the writer is destroyed, reads both memos back.
  TDbfTable reader;
  reader.SetTableName(path);
  reader.SetReadOnly(true);
  reader.Open();
  EXPECT_EQ(reader.FieldByName("NOTE").AsString(), "short");
  reader.Next();
  EXPECT_EQ(reader.FieldByName("NOTE").AsString(), longText);
  EXPECT_NE(RecordBytes(path, 2).substr(5, 10), reference);
}

// Three layouts: dBase III (0x83) and IV (0x8B) with .dbt files and FoxPro (0xF5) with .fpt; the
// name function turns each case's Name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DbfTableMemo,
    ::testing::Values(TMemoCase{"DbaseIII", 0x83, ".dbt", TMemoBuilder::Dbase(1, 0, 3).Bytes()},
                      TMemoCase{"DbaseIV", 0x8B, ".dbt", TMemoBuilder::Dbase(1, 512).Bytes()},
                      TMemoCase{"FoxPro", 0xF5, ".fpt", TMemoBuilder::FoxPro(8, 64).Bytes()}),
    [](const ::testing::TestParamInfo<TMemoCase>& param) { return param.param.Name; });

TEST(DbfTableEdit, DbaseIvMemoKeepsItsBlockHeader) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x8B)
                               .LanguageId(0x57)
                               .Field("NOTE", 'M', 10)
                               .Record({""})
                               .WriteTo(folder.File("iv.dbf"));
  folder.Write("iv.dbt", TMemoBuilder::Dbase(1, 512).Bytes());
  TDbfTable table;
  OpenTable(table, path);
  table.Edit();
  table.FieldByName("NOTE").SetAsString("hello");
  table.Post();
  const std::string memo = TTempFolder::Read(folder.File("iv.dbt"));
  // The first memo goes to block 1, stored as ten digits.
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "0000000001");
  // At byte 512, block 1 opens with FF FF 08 00 and a 32-bit length of 13, the 5 text bytes plus
  // that 8-byte block header.
  EXPECT_EQ(memo.substr(512, 13), std::string("\xFF\xFF\x08\x00\x0D\x00\x00\x00hello", 13));
  // The value in the memo file's first 4 bytes reads 2, one past the block just used.
  EXPECT_EQ(LoadU32LE(memo.data()), 2u);
}

}  // namespace
}  // namespace varkelo
