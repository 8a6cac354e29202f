/*
 * Exercises TDbfFile's open path over tables written by TDbfBuilder: version and language bytes
 * choose the family and code page, descriptors become field definitions with offsets and null or
 * length bit positions, and records decode through GetFieldData. Read-write opens repair header
 * bytes, record counts and end markers, create missing memo files and unlink missing production
 * indexes, while the read-only opens checked here leave the bytes unchanged. Companion files are
 * found in any letter case. Damaged headers must either fail with the reader's message or open
 * into definitions that decode every record within its buffers. In-memory streams stand in for
 * files where many variants are opened.
 */
#include "dbf/file/dbf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "codepage/language_driver.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TDbfField;
using test::TMemoBuilder;
using test::TTempFolder;

// Opens in the given mode, read-only unless told otherwise; failures from Open reach the caller.
std::unique_ptr<TDbfFile> OpenTable(const std::string& path, TPagedFileMode mode = pfReadOnly) {
  auto file = std::make_unique<TDbfFile>();
  file->SetFileName(path);
  file->SetMode(mode);
  file->Open();
  return file;
}

// The message Open fails with, or empty when it opens.
std::string OpenError(const std::string& path, TPagedFileMode mode = pfReadOnly) {
  // Only EDbfError is caught; any other exception passes through to the test.
  try {
    OpenTable(path, mode);
  } catch (const EDbfError& e) {
    return e.what();
  }
  return {};
}

std::vector<std::uint8_t> ReadRecord(TDbfFile& file, int recNo) {
  // Record numbers start at 1. The buffer is sized from the header's record length.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  EXPECT_TRUE(file.ReadWholeRecord(recNo, record.data())) << "record " << recNo;
  return record;
}

std::optional<std::string> Text(const TDbfFile& file, const std::vector<std::uint8_t>& record,
                                int column) {
  // One byte more than the field size leaves room for a terminating zero. The std::string then
  // stops at the first zero.
  std::vector<char> buffer(static_cast<std::size_t>(file.FieldDefs()[column].Size()) + 1);
  // False means the field holds no value, reported as nullopt.
  if (!file.GetFieldData(column, ftString, record, buffer.data())) return std::nullopt;
  return std::string(buffer.data());
}

template <typename T>
std::optional<T> Value(const TDbfFile& file, const std::vector<std::uint8_t>& record, int column,
                       bool native = true) {
  T value{};
  // The field's own kind is requested, so T must be the C++ type that kind decodes into. native
  // false asks for the framework form, e.g. a TDateTime for a date rather than its day number.
  if (!file.GetFieldData(column, file.FieldDefs()[column].FieldType(), record, &value, native))
    return std::nullopt;
  return value;
}

std::string Bytes(const std::string& path) {
  return TTempFolder::Read(path);
}

TEST(DbfFile, VersionBytesDecideTheFamily) {
  TTempFolder folder;
  struct Case {
    std::uint8_t version;
    std::uint8_t langId;
    TXBaseVersion expected;
  };
  // The version byte and the language byte decide together: 0x03 is dBase III with language 0 but
  // dBase IV with 0x57.
  const Case cases[] = {
      {0x83, 0x00, xBaseIII},      {0x03, 0x00, xBaseIII},      {0x03, 0x57, xBaseIV},
      {0x8B, 0x57, xBaseIV},       {0x63, 0x01, xBaseIV},       {0x43, 0x00, xBaseIII},
      {0x04, 0x00, xBaseVII},      {0x8C, 0x00, xBaseVII},      {0xF5, 0x00, xFoxPro},
      {0xFB, 0x00, xFoxPro},       {0x02, 0x00, xFoxPro},       {0x05, 0x00, xFoxPro},
      {0xE5, 0x00, xFoxPro},       {0x30, 0x03, xVisualFoxPro}, {0x31, 0x03, xVisualFoxPro},
      {0x32, 0x03, xVisualFoxPro},
  };
  for (const Case& c : cases) {
    const std::string path = TDbfBuilder(c.version)
                                 .LanguageId(c.langId)
                                 .Field("NAME", 'C', 4)
                                 .Record({"abcd"})
                                 .WriteTo(folder.File("t.dbf"));
    const auto file = OpenTable(path);
    EXPECT_EQ(file->DbfVersion(), c.expected) << std::hex << int(c.version);
    EXPECT_EQ(file->FieldDefs().DbfVersion(), c.expected);
    EXPECT_EQ(Text(*file, ReadRecord(*file, 1), 0), "abcd");
  }
  // Each of these version bytes is refused outright with the same message.
  for (const int invalid : {0x07, 0x00, 0x01, 0x06, 0x68, 0x89}) {
    const std::string path = TDbfBuilder(static_cast<std::uint8_t>(invalid))
                                 .Field("NAME", 'C', 4)
                                 .WriteTo(folder.File("bad.dbf"));
    EXPECT_EQ(OpenError(path), "Invalid DBF file.") << int(invalid);
  }
}

TEST(DbfFile, DBaseTablesOfEveryLevelReadTheirTypes) {
  TTempFolder folder;
  // The same layout in both versions. 0x03 is written with language 0 so that it reads as dBase
  // III. The second record is written deleted with all values blank.
  for (const std::uint8_t version : {std::uint8_t{0x03}, std::uint8_t{0x8B}}) {
    TDbfBuilder builder(version);
    builder.LanguageId(version == 0x03 ? 0 : 0x57)
        .Field("name", 'C', 10)
        .Field("AMOUNT", 'N', 8, 2)
        .Field("QTY", 'N', 5)
        .Field("BIG", 'N', 12)
        .Field("RATIO", 'F', 10, 3)
        .Field("BORN", 'D', 8)
        .Field("OK", 'L', 1)
        .Field("ALIAS", '\x91', 4)
        .Record({"Hello", "   12.50", "  -42", "123456789012", "    -0.125", "20240229", "T", "ab"})
        .Record({"", "", "", "", "", "", "", ""}, true);
    const auto file = OpenTable(builder.WriteTo(folder.File("levels.dbf")));
    EXPECT_EQ(file->DbfVersion(), version == 0x03 ? xBaseIII : xBaseIV);
    ASSERT_EQ(file->FieldDefs().Count(), 8);
    // The lower-case descriptor name is read upper-cased.
    EXPECT_EQ(file->FieldDefs()[0].FieldName(), "NAME");
    const std::vector<int> offsets = builder.FieldOffsets();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(file->FieldDefs()[i].Offset(), offsets[i]);

    const auto first = ReadRecord(*file, 1);
    // Byte 0 of a record is its deletion flag: a blank here, '*' in the deleted record below.
    EXPECT_EQ(first[0], ' ');
    EXPECT_EQ(Text(*file, first, 0), "Hello");
    EXPECT_EQ(Value<double>(*file, first, 1), 12.5);
    EXPECT_EQ(Value<std::int32_t>(*file, first, 2), -42);
    EXPECT_EQ(Value<std::int64_t>(*file, first, 3), 123456789012);
    EXPECT_EQ(Value<double>(*file, first, 4), -0.125);
    EXPECT_EQ(Value<std::int32_t>(*file, first, 5), DateToDayNumber(*TryEncodeDate(2024, 2, 29)));
    EXPECT_EQ(Value<std::int16_t>(*file, first, 6), 1);
    EXPECT_EQ(file->FieldDefs()[7].FieldType(), ftString);
    EXPECT_EQ(Text(*file, first, 7), "ab");

    const auto deleted = ReadRecord(*file, 2);
    EXPECT_EQ(deleted[0], '*');
    // No field of the deleted, all-blank record reports a value, even when asked with a null
    // destination.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(file->GetFieldData(i, ftString, deleted, nullptr));
  }
}

TEST(DbfFile, DBase7ReadsItsBinaryTypesAndLongNames) {
  TTempFolder folder;
  TDbfBuilder builder(0x04);
  // A dBase VII table names its language driver instead of giving a byte; DBWINUS0 yields code
  // page 1252 and id 0x57. The last member of TDbfField is the autoincrement counter, 17 for ID.
  builder.LanguageName("DBWINUS0")
      .Field(TDbfField{"A_RATHER_LONG_FIELD_NAME_OF_32CH", 'C', 6, 0, 0, 0})
      .Field(TDbfField{"ID", '+', 4, 0, 0, 17})
      .Field("COUNT", 'I', 4)
      .Field("PRICE", 'O', 8)
      .Field("STAMP", '@', 8)
      .Field("DAY", 'D', 8)
      .Record({"x", test::DbaseInteger(16), test::DbaseInteger(-5), test::DbaseDouble(-2.75),
               test::DbaseTimeStamp(2023, 12, 31, 23, 59, 58, 7), "20231231"});
  const auto file = OpenTable(builder.WriteTo(folder.File("seven.dbf")));
  EXPECT_EQ(file->DbfVersion(), xBaseVII);
  EXPECT_EQ(file->FileCodePage(), 1252);
  EXPECT_EQ(file->FileLangId(), 0x57);
  EXPECT_EQ(file->GetLanguageStr(), "DBWINUS0");
  EXPECT_TRUE(file->AutoIncPresent());
  EXPECT_EQ(file->FieldDefs()[0].FieldName(), "A_RATHER_LONG_FIELD_NAME_OF_32CH");
  EXPECT_EQ(file->FieldDefs()[1].FieldType(), ftAutoInc);
  EXPECT_EQ(file->FieldDefs()[1].AutoInc(), 17u);
  const auto record = ReadRecord(*file, 1);
  EXPECT_EQ(Value<std::int32_t>(*file, record, 1), 16);
  EXPECT_EQ(Value<std::int32_t>(*file, record, 2), -5);
  EXPECT_EQ(Value<double>(*file, record, 3), -2.75);
  // The '@' timestamp decodes to a TDateTime. Its date and time are checked separately, down to 7
  // ms.
  const TDateTime stamp = *Value<double>(*file, record, 4);
  EXPECT_EQ(DecodeDate(stamp).Year, 2023);
  EXPECT_EQ(DecodeTime(stamp).Second, 58);
  EXPECT_EQ(DecodeTime(stamp).MilliSecond, 7);
}

TEST(DbfFile, DBase7FieldPropertiesFillTheValueBuffers) {
  TTempFolder folder;
  // Properties header: 2 standard entries from offset 16; their data from offset 46.
  std::string properties = test::Le16(2) + test::Le16(16) + std::string(12, '\0');
  // Each entry is 15 bytes long: the field number at 2, a type byte at 4, and the data offset and
  // length at 11 and 13.
  const auto entry = [](std::uint16_t field, std::uint8_t type, std::uint16_t at,
                        std::uint16_t length) {
    return std::string(2, '\0') + test::Le16(field) + std::string(1, static_cast<char>(type)) +
           std::string(6, '\0') + test::Le16(at) + test::Le16(length);
  };
  properties += entry(2, 1, 0, 0) + entry(1, 4, 46, 5);
  properties += "abcdefgh";  // longer than the field: cut to its size
  const std::string path = TDbfBuilder(0x04)
                               .Field("CODE", 'C', 3)
                               .Field("NUM", 'N', 4)
                               .HeaderTail(properties)
                               .Record({"abc", "   1"})
                               .WriteTo(folder.File("props.dbf"));
  const auto file = OpenTable(path);
  const TDbfFieldDef& code = file->FieldDefs()[0];
  EXPECT_TRUE(code.HasDefault());
  // The default buffer has the first field's 3-byte size and holds the property data up to that
  // size. The second field, NUM, is the one marked required.
  EXPECT_EQ(std::string(code.DefaultBuf().begin(), code.DefaultBuf().end()), "abc");
  EXPECT_FALSE(code.Required());
  EXPECT_TRUE(file->FieldDefs()[1].Required());
}

TEST(DbfFile, FoxProTablesReadTheirTypes) {
  TTempFolder folder;
  TDbfBuilder builder(0xF5);
  builder.LanguageId(0x03)
      .Field("LONGTEXT", 'C', 300)
      .Field("AFTER", 'C', 2)
      .Field("RATE", 'B', 8)
      .Field("COUNT", 'I', 4)
      .Field("PRICE", 'Y', 8)
      .Field("WHEN", 'T', 8)
      .Field("PIC", 'P', 10)
      .Record({std::string(299, 'x') + "y", "zz", test::DoubleLe(0.5), test::Le32(7),
               test::Le64(123456), test::FoxDateTime(2000, 1, 2, 3, 4, 5), "         0"});
  // 'P' fields need no memo file. A 300-wide 'C' keeps its size in FoxPro tables, so the next
  // field starts at 301, after the deletion byte and those 300 bytes.
  const auto file = OpenTable(builder.WriteTo(folder.File("fox.dbf")));
  EXPECT_EQ(file->DbfVersion(), xFoxPro);
  EXPECT_EQ(file->FieldDefs()[0].Size(), 300);
  EXPECT_EQ(file->FieldDefs()[1].Offset(), 301);
  EXPECT_EQ(file->MemoFile(), nullptr);  // P needs no memo file
  const auto record = ReadRecord(*file, 1);
  EXPECT_EQ(Text(*file, record, 0)->size(), 300u);
  EXPECT_EQ(Text(*file, record, 1), "zz");
  EXPECT_EQ(Value<double>(*file, record, 2), 0.5);
  EXPECT_EQ(Value<std::int32_t>(*file, record, 3), 7);
  EXPECT_EQ(Value<std::int64_t>(*file, record, 4), 123456);
  EXPECT_EQ(DecodeDate(*Value<double>(*file, record, 5)).Day, 2);
}

TEST(DbfFile, VisualFoxProNullAndLengthBits) {
  TTempFolder folder;
  TDbfBuilder builder(0x30);
  builder.LanguageId(0xC9)
      .Field("NOTE", 'V', 6, 0, 0x02)
      .Field("PLAIN", 'C', 3)
      .Field("COUNT", 'I', 4, 0, 0x02)
      .Field("RAW", 'Q', 4)
      .Field(TDbfField{"SERIAL", 'I', 4, 0, 0x0C, 9})
      .NullFlagsField()
      // NOTE holds "ab" (length bit 0), COUNT is null (bit 2), RAW is full (bit 3 clear).
      .Record({std::string("ab\0\0\0\x02", 6), "xyz", test::Le32(5), "\x01\x02\x03\x04",
               test::Le32(3), test::NullFlags({0, 2})})
      // NOTE is null (bit 1) while its stored bytes remain; RAW's length byte (bit 3) says 9.
      .Record({"abcdef", "", test::Le32(6), std::string("\x01\0\0\x09", 4), test::Le32(4),
               test::NullFlags({1, 3})});
  const auto file = OpenTable(builder.WriteTo(folder.File("vfp.dbf")));
  const TDbfFieldDefs& defs = file->FieldDefs();
  // Bits in _NULLFLAGS are handed out in field order. The nullable 'V' takes a length bit and then
  // a null bit (0 and 1), the nullable COUNT takes 2, and RAW's 'Q' takes length bit 3. Fields
  // without flags report -1.
  EXPECT_EQ(defs[0].VarLengthPosition(), 0);
  EXPECT_EQ(defs[0].NullPosition(), 1);
  EXPECT_EQ(defs[1].NullPosition(), -1);
  EXPECT_EQ(defs[2].NullPosition(), 2);
  EXPECT_EQ(defs[3].VarLengthPosition(), 3);
  EXPECT_EQ(defs[3].NullPosition(), -1);
  EXPECT_EQ(defs[5].FieldName(), "_NULLFLAGS");
  EXPECT_TRUE(defs[5].IsSystemField());
  EXPECT_EQ(defs[5].NullPosition(), -1);
  EXPECT_EQ(defs[5].VarLengthPosition(), -1);
  EXPECT_EQ(file->NullField(), &defs[5]);
  EXPECT_TRUE(file->AutoIncPresent());
  EXPECT_EQ(defs[4].AutoInc(), 9u);
  // Language byte 0xC9 gives code page 1251.
  EXPECT_EQ(file->UseCodePage(), 1251);

  const auto first = ReadRecord(*file, 1);
  EXPECT_EQ(Text(*file, first, 0), "ab");
  EXPECT_TRUE(file->GetFieldData(0, ftString, first, nullptr));
  EXPECT_FALSE(file->GetFieldData(2, ftInteger, first, nullptr));
  EXPECT_EQ(Value<std::int32_t>(*file, first, 2), std::nullopt);  // null whatever is stored
  std::uint8_t raw[6] = {};
  // The ftVarBytes destination starts with a 2-byte length. RAW's length bit is clear, so the
  // length is the full 4.
  EXPECT_TRUE(file->GetFieldData(3, ftVarBytes, first, raw));
  EXPECT_EQ(raw[0], 4);

  const auto second = ReadRecord(*file, 2);
  EXPECT_FALSE(file->GetFieldData(0, ftString, second, nullptr));
  EXPECT_TRUE(file->IsNullFlagSet(second, defs[0].NullPosition()));
  EXPECT_TRUE(file->GetFieldData(3, ftVarBytes, second, raw));
  EXPECT_EQ(raw[0], 4);  // a length byte of 9 in a 4-byte field is capped
}

TEST(DbfFile, StoredRecordCountFollowsTheFileSize) {
  TTempFolder folder;
  TDbfBuilder builder(0xF5);
  // The header claims 10 records while 12 follow it.
  builder.Field("N", 'C', 3).StoredRecordCount(10);
  for (int i = 0; i < 12; ++i) builder.Record({"abc"});
  const std::string path = builder.WriteTo(folder.File("count.dbf"));
  const std::string before = Bytes(path);
  // A read-only open counts records from the file size and writes nothing. A read-write open
  // stores the corrected 12 at byte 4.
  EXPECT_EQ(OpenTable(path)->RecordCount(), 12);
  EXPECT_EQ(Bytes(path), before);  // read-only: nothing written
  EXPECT_EQ(OpenTable(path, pfReadWriteOpen)->RecordCount(), 12);
  EXPECT_EQ(Bytes(path)[4], 12);
}

TEST(DbfFile, ReadWriteOpenRepairsTheDBaseHeader) {
  TTempFolder folder;
  struct Case {
    std::uint8_t version;
    bool memo;
    std::uint8_t written;
  };
  // A read-write open rewrites the version byte according to whether the table has a memo field:
  // 0x83 without one becomes 0x03, 0x03 with one becomes 0x83, and 0x8B without one becomes 0x0B.
  // The FoxPro and Visual FoxPro bytes stay as they are.
  const Case cases[] = {{0x83, false, 0x03},
                        {0x03, true, 0x83},
                        {0x8B, false, 0x0B},
                        {0xF5, false, 0xF5},
                        {0x30, false, 0x30}};
  for (const Case& c : cases) {
    TDbfBuilder builder(c.version);
    builder.Field("A", 'C', 2);
    if (c.memo) builder.Field("NOTES", 'M', 10);
    builder.Record({"ab"});
    const std::string path = builder.WriteTo(folder.File("hdr.dbf"));
    OpenTable(path, pfReadWriteOpen);
    const std::string after = Bytes(path);
    EXPECT_EQ(static_cast<std::uint8_t>(after[0]), c.written) << int(c.version);
    // dBase headers get today's date in bytes 1 to 3, with the year counted from 1900.
    if (IsDbaseFamily(ClassifyVersionByte(c.version, 0))) {
      const TDateParts today = DecodeDate(Now());
      EXPECT_EQ(after[1], today.Year - 1900);
      EXPECT_EQ(after[2], today.Month);
      EXPECT_EQ(after[3], today.Day);
    } else {
      EXPECT_EQ(after[1], 124);  // FoxPro headers are left alone when the count is right
    }
  }
}

TEST(DbfFile, WriteBackKeepsATrailingPartialRecord) {
  TTempFolder folder;
  // Two full records and a 3-byte tail, with no end marker.
  const std::string path = TDbfBuilder(0x83)
                               .Field("A", 'C', 4)
                               .Record({"aaaa"})
                               .Record({"bbbb"})
                               .RawRecord(" cc")
                               .NoEofMarker()
                               .WriteTo(folder.File("partial.dbf"));
  const std::string before = Bytes(path);
  const auto file = OpenTable(path, pfReadWriteOpen);
  // The partial tail is not counted as a record, and write-back keeps it byte for byte, so the
  // file length is unchanged.
  EXPECT_EQ(file->RecordCount(), 2);
  const std::string after = Bytes(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(after.size() - 3), " cc");
}

TEST(DbfFile, WriteBackPutsTheMarkerBehindTheLastRecord) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x03)
                               .Field("A", 'C', 4)
                               .Record({"aaaa"})
                               .NoEofMarker()
                               .WriteTo(folder.File("marker.dbf"));
  // With no end marker, the read-write open appends 0x1A right after the last record's four bytes.
  OpenTable(path, pfReadWriteOpen);
  const std::string after = Bytes(path);
  EXPECT_EQ(after.back(), '\x1A');
  EXPECT_EQ(after.substr(after.size() - 5, 4), "aaaa");
}

TEST(DbfFile, DescriptorArrayEndsAtTheTerminatorOrTheHeaderLength) {
  TTempFolder folder;
  // Filling the header exactly, without a terminator.
  const std::string full = TDbfBuilder(0x03)
                               .Field("A", 'C', 1)
                               .Field("B", 'C', 1)
                               .NoTerminator()
                               .Record({"x", "y"})
                               .WriteTo(folder.File("full.dbf"));
  const auto fullFile = OpenTable(full);
  ASSERT_EQ(fullFile->FieldDefs().Count(), 2);
  EXPECT_EQ(Text(*fullFile, ReadRecord(*fullFile, 1), 1), "y");

  // A terminator before the header length ends the array; the rest is padding.
  const std::string early = TDbfBuilder(0x03)
                                .Field("A", 'C', 1)
                                .HeaderTail(std::string(64, 'Z'))
                                .Record({"x"})
                                .WriteTo(folder.File("early.dbf"));
  EXPECT_EQ(OpenTable(early)->FieldDefs().Count(), 1);
}

TEST(DbfFile, NamesAreUpperCasedAndUpToElevenCharacters) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x03)
                               .Field("lower", 'C', 1)
                               .Field("ELEVENCHARS", 'C', 1)
                               .Field("d\xE9j\xE0", 'C', 1)
                               .WriteTo(folder.File("names.dbf"));
  const auto file = OpenTable(path);
  EXPECT_EQ(file->FieldDefs()[0].FieldName(), "LOWER");
  EXPECT_EQ(file->FieldDefs()[1].FieldName(), "ELEVENCHARS");
  // Bytes outside ASCII may be letters of any code page: they stay as they are.
  EXPECT_EQ(file->FieldDefs()[2].FieldName(), "D\xE9J\xE0");
  // GetFieldInfo matches names without regard to letter case and returns null for an unknown name.
  EXPECT_EQ(file->GetFieldInfo("elevenchars"), &file->FieldDefs()[1]);
  EXPECT_EQ(file->GetFieldInfo("missing"), nullptr);
}

TEST(DbfFile, NamesAreReadInTheirCodePageBeforeTheirLettersAreUpperCased) {
  TTempFolder folder;
  // Big5 (language driver 0x4F): 畜主姓名 and 電話, whose trail bytes 0x62,
  // 0x6D and 0x71 look like ASCII letters; "x" before 電話 is a letter.
  const std::string owner = "\xAF\x62\xA5\x44\xA9\x6D\xA6\x57";
  const std::string phone = "\xB9\x71\xB8\xDC";
  const std::string path = TDbfBuilder(0x03)
                               .LanguageId(0x4F)
                               .Field(owner, 'C', 4)
                               .Field("x" + phone, 'C', 4)
                               .WriteTo(folder.File("big5.dbf"));
  const auto file = OpenTable(path);
  EXPECT_EQ(file->FieldDefs()[0].FieldName(), owner);
  EXPECT_EQ(file->FieldDefs()[1].FieldName(), "X" + phone);
  // Lookups fold the ASCII letters alone, the trail bytes staying as they are.
  EXPECT_EQ(file->GetFieldInfo("x" + phone), &file->FieldDefs()[1]);
  // The first name with its ASCII-looking trail bytes upper-cased matches no field, so lookups do
  // not fold inside multibyte characters.
  EXPECT_EQ(file->GetFieldInfo("\xAF\x42\xA5\x44\xA9\x4D\xA6\x57"), nullptr);
}

TEST(DbfFile, DescriptorsKeepTheirOwnLengthAndDecimals) {
  TTempFolder folder;
  // Decoding and definitions use the normalised size; the descriptor's own
  // numbers stay for the user to compare with the file.
  const std::string path = TDbfBuilder(0x03)
                               .Field("WIDE", 'N', 50)
                               .Field("DAY", 'D', 10)
                               .Field("FLAG", 'L', 0)
                               .Field("RATIO", 'F', 12, 14)
                               .Field("LAST", 'C', 2)
                               .Record({std::string(46, ' ') + "1234", "20240229  ", "", "", "ok"})
                               .WriteTo(folder.File("sizes.dbf"));
  const auto file = OpenTable(path);
  struct Expected {
    std::int32_t size, precision, length, decimals;
  };
  // A 50-wide 'N' is read as size 20, a 'D' of 10 as 8, an 'L' of 0 as 1, and an 'F' of 12 with 14
  // decimals gets precision 10, two below its width. StoredLength and StoredDecimals keep the
  // descriptor's own numbers.
  const Expected expected[] = {{20, 0, 50, 0}, {8, 0, 10, 0}, {1, 0, 0, 0}, {12, 10, 12, 14}};
  for (int i = 0; i < 4; ++i) {
    const TDbfFieldDef& def = file->FieldDefs()[i];
    SCOPED_TRACE(def.FieldName());
    EXPECT_EQ(def.Size(), expected[i].size);
    EXPECT_EQ(def.Precision(), expected[i].precision);
    EXPECT_EQ(def.StoredLength(), expected[i].length);
    EXPECT_EQ(def.StoredDecimals(), expected[i].decimals);
  }
  const auto record = ReadRecord(*file, 1);
  // The 1234 at the end of the 50 stored bytes is found because the read spans the whole stored
  // width.
  EXPECT_EQ(Value<std::int64_t>(*file, record, 0), 1234);
  // With native false the date comes back as a TDateTime.
  EXPECT_EQ(Value<double>(*file, record, 1, false), *TryEncodeDate(2024, 2, 29));
  EXPECT_EQ(Text(*file, record, 4), "ok");

  // A FoxPro double keeps the decimals its descriptor gives.
  const std::string fox =
      TDbfBuilder(0x30).Field("AMOUNT", 'B', 8, 2).WriteTo(folder.File("fox.dbf"));
  const auto foxFile = OpenTable(fox);
  // Precision is 0 for a FoxPro 'B', while StoredDecimals keeps the descriptor's 2.
  EXPECT_EQ(foxFile->FieldDefs()[0].Precision(), 0);
  EXPECT_EQ(foxFile->FieldDefs()[0].StoredDecimals(), 2);
}

TEST(DbfFile, LockFieldNeedsRoomForItsStamp) {
  TTempFolder folder;
  const int userLen = DbfGlobals().UserNameLen();
  struct Case {
    int length;
    bool lockField;
    int userNameLen;
  };
  // A _dbaselock field of 24 bytes is taken as the lock field, with min(16, UserNameLen) bytes for
  // the user name. One of 8 is taken with no room for a name, and one of 7 is not taken at all.
  const Case cases[] = {{24, true, std::min(16, userLen)}, {8, true, 0}, {7, false, 0}};
  for (const Case& c : cases) {
    const std::string path = TDbfBuilder(0x03)
                                 .Field("_dbaselock", 'C', c.length)
                                 .Field("A", 'C', 1)
                                 .WriteTo(folder.File("lock.dbf"));
    const auto file = OpenTable(path);
    EXPECT_EQ(file->LockField() != nullptr, c.lockField) << c.length;
    EXPECT_EQ(file->LockUserLen(), c.userNameLen) << c.length;
  }
}

TEST(DbfFile, LanguageDriversGiveTheCodePage) {
  TTempFolder folder;
  struct Case {
    std::uint8_t version;
    std::uint8_t langId;
    std::string langName;
    int fileCodePage;
    int useCodePage;
  };
  // A language byte of 0, or an unmapped one such as 0xEE, leaves FileCodePage at 0, and the open
  // uses 1252. dBase VII tables take the code page from the language name alone: names not mapped
  // (lower-case ones included) and a bare 0x57 byte fall back the same way.
  const Case cases[] = {
      {0x03, 0x57, "", 1252, 1252},
      {0x03, 0x26, "", 866, 866},
      {0x03, 0x00, "", 0, 1252},
      {0x03, 0x03, "", 1252, 1252},
      {0x03, 0x01, "", 437, 437},
      {0x03, 0x02, "", 850, 850},
      {0x03, 0x64, "", 852, 852},
      {0x03, 0x7D, "", 1255, 1255},
      {0x03, 0xC8, "", 1250, 1250},
      {0x03, 0x4D, "", 936, 936},
      {0x03, 0x98, "", 10006, 10006},
      {0x03, 0x8E, "", 868, 868},
      {0x03, 0xEE, "", 0, 1252},
      {0x30, 0xC9, "", 1251, 1251},
      {0xF5, 0x6A, "", 737, 737},
      {0x04, 0x00, "DBWINUS0", 1252, 1252},
      {0x04, 0x00, "DB437DE0", 437, 437},
      {0x04, 0x00, "DB852CZ0", 852, 852},
      {0x04, 0x00, "DB1250CZ", 1250, 1250},
      {0x04, 0x00, "dbHebrew", 0, 1252},
      {0x04, 0x00, "db866ru0", 0, 1252},
      {0x04, 0x57, "", 0, 1252},
  };
  for (const Case& c : cases) {
    const std::string path = TDbfBuilder(c.version)
                                 .LanguageId(c.langId)
                                 .LanguageName(c.langName)
                                 .Field("A", 'C', 1)
                                 .WriteTo(folder.File("cp.dbf"));
    const auto file = OpenTable(path);
    EXPECT_EQ(file->FileCodePage(), c.fileCodePage) << int(c.langId) << c.langName;
    EXPECT_EQ(file->UseCodePage(), c.useCodePage) << int(c.langId) << c.langName;
    // FileLangId is not compared for dBase VII, whose id comes from the language name.
    if (c.version != 0x04) {
      EXPECT_EQ(file->FileLangId(), c.langId);
    }
  }
  // Tables that declare nothing follow the reader-wide default.
  DbfGlobals().SetDefaultOpenCodePage(850);
  const std::string path = TDbfBuilder(0x03).Field("A", 'C', 1).WriteTo(folder.File("none.dbf"));
  const int used = OpenTable(path)->UseCodePage();
  DbfGlobals().SetDefaultOpenCodePage(1252);
  EXPECT_EQ(used, 850);
}

// A header that names no code page (language byte 0) leaves it to the .cpg
// file beside the table, in any letter case, and then to the text itself
// when all of it is UTF-8 and some of it is not ASCII; a code page the
// header names, the .cpg names or the caller chooses is never second-guessed.
TEST(DbfFile, CodePageFileAndUtf8TextSpeakWhenTheHeaderIsSilent) {
  const std::string utf8 = "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD";  // Žluťoučký
  struct Case {
    const char* what;
    std::uint8_t langId;
    const char* cpgName;  // nullptr: no .cpg file
    std::string cpgText;
    std::string text;
    int override;
    int codePage;
    TCodePageSource source;
  };
  const Case cases[] = {
      {".cpg UTF-8", 0, "t.cpg", "UTF-8\r\n", utf8, 0, 65001, csCodePageFile},
      {".cpg in upper case", 0, "T.CPG", "CP1251", "abc", 0, 1251, csCodePageFile},
      {".cpg bare number", 0, "t.cpg", "1252", "abc", 0, 1252, csCodePageFile},
      {".cpg ANSI", 0, "t.Cpg", "ANSI 1251", utf8, 0, 1251, csCodePageFile},
      {".cpg ISO 8859-1", 0, "t.cpg", "88591", "abc", 0, 28591, csCodePageFile},
      {".cpg naming nothing known", 0, "t.cpg", "Klingon", "abc", 0, 1252, csDefault},
      {"language byte before .cpg", 0x26, "t.cpg", "CP1251", utf8, 0, 866, csLanguageDriver},
      {"UTF-8 text", 0, nullptr, "", utf8, 0, 65001, csUtf8Text},
      {"cp1252 text: a lone E9", 0, nullptr, "", "caf\xE9", 0, 1252, csDefault},
      {"ASCII text", 0, nullptr, "", "plain", 0, 1252, csDefault},
      {"UTF-8 text, language byte 0x57", 0x57, nullptr, "", utf8, 0, 1252, csLanguageDriver},
      {"UTF-8 text, caller's choice", 0, nullptr, "", utf8, 850, 850, csOverride},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    // The second record carries the case's text for the UTF-8 guess. The first is plain ASCII,
    // which alone would not lead to one.
    const std::string path = TDbfBuilder(0x03)
                                 .LanguageId(c.langId)
                                 .Field("NAME", 'C', 16)
                                 .Record({"plain"})
                                 .Record({c.text})
                                 .WriteTo(folder.File("t.dbf"));
    if (c.cpgName != nullptr) folder.Write(c.cpgName, c.cpgText);
    TDbfFile file;
    file.SetFileName(path);
    file.SetMode(pfReadOnly);
    file.SetCodePageOverride(c.override);
    file.Open();
    EXPECT_EQ(file.UseCodePage(), c.codePage);
    EXPECT_EQ(file.CodePageSource(), c.source);
    // Only a code page guessed from UTF-8 text adds the kTextReadAsUtf8 warning. Every other
    // source opens without warnings.
    const std::vector<std::string> guessed = c.source == csUtf8Text
                                                 ? std::vector<std::string>{kTextReadAsUtf8}
                                                 : std::vector<std::string>{};
    EXPECT_EQ(file.OpenWarnings(), guessed);
  }
}

TEST(DbfFile, EveryLanguageDriverIdGivesItsCodePage) {
  // Bulgarian 868: ICU's table of that number is another code page, and we have none.
  const std::vector<int> unavailable = {868};
  // All 256 language bytes are opened in memory, so no files are made. UseCodePage falls back to
  // 1252 wherever LangIdToCodePage gives 0.
  for (int id = 0; id <= 0xFF; ++id) {
    std::string bytes = TDbfBuilder(0x03)
                            .LanguageId(static_cast<std::uint8_t>(id))
                            .Field("A", 'C', 1)
                            .Record({"x"})
                            .Build();
    TDbfFile file;
    file.SetMode(pfMemoryOpen);
    file.SetMemoryStream(&bytes);
    file.Open();
    const int codePage = LangIdToCodePage(static_cast<std::uint8_t>(id));
    EXPECT_EQ(file.FileLangId(), id);
    EXPECT_EQ(file.FileCodePage(), codePage) << id;
    EXPECT_EQ(file.UseCodePage(), codePage != 0 ? codePage : 1252) << id;
    const bool available =
        std::find(unavailable.begin(), unavailable.end(), codePage) == unavailable.end();
    if (codePage != 0) {
      // Each mapped code page must be installed for the reader, except those listed as
      // unavailable.
      EXPECT_EQ(DbfGlobals().CodePageInstalled(codePage), available) << codePage;
    }
  }
}

TEST(DbfFile, MemoFilesOfEachFamily) {
  TTempFolder folder;
  struct Case {
    const char* what;
    std::uint8_t version;
    char memoType;
    int memoLength;
    std::string reference;
    const char* memoName;
    std::string memo;
    std::string expected;
  };
  // The dBase III memo ends at 0x1A markers, which ReadMemo leaves out. References hold block
  // numbers: as text in 10-wide fields, little-endian in 4-wide Visual FoxPro ones.
  const Case cases[] = {
      {"dBase III", 0x83, 'M', 10, "         1", "m.dbt",
       TMemoBuilder::Dbase(2, 0).Raw(1, "Ciao\x1A\x1A").Bytes(), "Ciao"},
      {"dBase IV", 0x8B, 'M', 10, "         1", "m.dbt",
       TMemoBuilder::Dbase(2, 512).DbaseIv(1, "twelve bytes").Bytes(), "twelve bytes"},
      {"dBase IV blob", 0x8B, 'B', 10, "         1", "m.dbt",
       TMemoBuilder::Dbase(2, 512).DbaseIv(1, std::string("\0\1\2", 3)).Bytes(),
       std::string("\0\1\2", 3)},
      {"FoxPro", 0xF5, 'M', 10, "         8", "m.fpt",
       TMemoBuilder::FoxPro(9, 64).Fox(8, "fox memo").Bytes(), "fox memo"},
      {"Visual FoxPro", 0x30, 'M', 4, test::Le32(8), "m.fpt",
       TMemoBuilder::FoxPro(9, 64).Fox(8, "vfp memo").Bytes(), "vfp memo"},
      {"Visual FoxPro general", 0x30, 'G', 4, test::Le32(8), "m.fpt",
       TMemoBuilder::FoxPro(9, 64).Fox(8, "ole").Bytes(), "ole"},
      {"Visual FoxPro blob", 0x30, 'W', 4, test::Le32(8), "m.fpt",
       TMemoBuilder::FoxPro(9, 64).Fox(8, std::string("\xFF\0", 2)).Bytes(),
       std::string("\xFF\0", 2)},
      {"FoxPro general, 10 wide", 0xF5, 'G', 10, "         9", "m.fpt",
       TMemoBuilder::FoxPro(10, 64).Fox(9, "gen").Bytes(), "gen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The memo file is written before its table and removed after each case, so each open sees
    // only its own memo.
    folder.Write(c.memoName, c.memo);
    const std::string path = TDbfBuilder(c.version)
                                 .LanguageId(0x03)
                                 .Field("ID", 'C', 2)
                                 .Field("NOTES", c.memoType, c.memoLength)
                                 .Record({"01", c.reference})
                                 .Record({"02", std::string(static_cast<std::size_t>(c.memoLength),
                                                            c.memoLength == 4 ? '\0' : ' ')})
                                 .WriteTo(folder.File("m.dbf"));
    const auto file = OpenTable(path);
    ASSERT_NE(file->MemoFile(), nullptr);
    EXPECT_TRUE(file->HasBlob());
    EXPECT_EQ(file->MemoFile()->FileName(), folder.File(c.memoName));
    const auto first = ReadRecord(*file, 1);
    std::int32_t block = 0;
    // The reference is read as a plain block number and handed to ReadMemo.
    ASSERT_TRUE(file->GetFieldData(1, ftInteger, first, &block, false));
    std::string contents;
    file->MemoFile()->ReadMemo(block, contents);
    EXPECT_EQ(contents, c.expected);
    const auto second = ReadRecord(*file, 2);
    // The second record's blank or zero reference gives no value.
    EXPECT_FALSE(file->GetFieldData(1, file->FieldDefs()[1].FieldType(), second, nullptr));
    std::filesystem::remove(folder.File(c.memoName));
  }
}

TEST(DbfFile, MissingMemoFileIsCreatedOnlyWhenWritable) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x03)
                               .Field("NOTES", 'M', 10)
                               .Record({"         1"})
                               .WriteTo(folder.File("nomemo.dbf"));
  {
    // Opened read-only without its memo file, the table still gets a memo object, which reads
    // block 1 as empty and creates nothing on disk.
    const auto file = OpenTable(path);
    ASSERT_NE(file->MemoFile(), nullptr);
    std::string contents = "stale";
    file->MemoFile()->ReadMemo(1, contents);
    EXPECT_EQ(contents, "");
    EXPECT_FALSE(std::filesystem::exists(folder.File("nomemo.dbt")));
  }
  // Asked first, with the memo file's name: a refusal stops the open and
  // makes nothing, in either mode.
  for (const TPagedFileMode mode : {pfReadOnly, pfReadWriteOpen}) {
    const std::string before = Bytes(path);
    TDbfFile file;
    file.SetFileName(path);
    file.SetMode(mode);
    std::string asked;
    // The handler is given the memo file name without its folder.
    file.SetOnMemoMissing([&asked](const std::string& memoFile, bool& open) {
      asked = memoFile;
      open = false;
    });
    EXPECT_THROW(file.Open(), EMemoFileMissing);
    EXPECT_EQ(asked, "nomemo.dbt");
    EXPECT_FALSE(std::filesystem::exists(folder.File("nomemo.dbt")));
    EXPECT_EQ(Bytes(path), before);
  }
  // Without a handler, a read-write open creates the missing memo file, 512 bytes long.
  OpenTable(path, pfReadWriteOpen);
  EXPECT_EQ(std::filesystem::file_size(folder.File("nomemo.dbt")), 512u);
  // Made empty, it holds none of the memos the records refer to.
  const auto file = OpenTable(path);
  EXPECT_FALSE(file->MemoFile()->HoldsBlock(1));
}

TEST(DbfFile, CompanionFilesAreFoundWhateverTheirLetterCase) {
  TTempFolder folder;
  folder.Write("DATA.FPT", TMemoBuilder::FoxPro(9, 64).Fox(8, "upper memo").Bytes());
  const std::string path = TDbfBuilder(0x30)
                               .Field("NOTES", 'M', 4)
                               .Record({test::Le32(8)})
                               .WriteTo(folder.File("data.dbf"));
  // Read-write, so a missing memo would be created. The upper-case DATA.FPT is found and used
  // instead, and no data.fpt appears.
  const auto file = OpenTable(path, pfReadWriteOpen);
  EXPECT_EQ(file->GetMemoExt(), ".fpt");
  EXPECT_EQ(file->MemoFile()->FileName(), folder.File("DATA.FPT"));
  std::string contents;
  file->MemoFile()->ReadMemo(8, contents);
  EXPECT_EQ(contents, "upper memo");
  EXPECT_FALSE(std::filesystem::exists(folder.File("data.fpt")));
}

TEST(DbfFile, UpperCaseTableNamesGiveUpperCaseCompanions) {
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x03)
                               .Field("NOTES", 'M', 10)
                               .Record({"          "})
                               .WriteTo(folder.File("CLIENTI.DBF"));
  // The memo extension follows the letter case of the table name, so CLIENTI.DBF gets .DBT.
  const auto file = OpenTable(path, pfReadWriteOpen);
  EXPECT_EQ(file->GetMemoExt(), ".DBT");
  EXPECT_TRUE(std::filesystem::exists(folder.File("CLIENTI.DBT")));
}

TEST(DbfFile, MissingProductionIndexIsUnlinked) {
  TTempFolder folder;
  const auto build = [&](const std::string& name) {
    // ProductionIndex(1) sets header byte 28, the link flag checked below.
    return TDbfBuilder(0x03).ProductionIndex(1).Field("A", 'C', 1).WriteTo(folder.File(name));
  };
  // Missing: unlinked by default.
  const std::string missing = build("noindex.dbf");
  OpenTable(missing, pfReadWriteOpen);
  EXPECT_EQ(Bytes(missing)[28], 0);

  // Missing, and the owner refuses to drop the link.
  const std::string refused = build("refused.dbf");
  TDbfFile file;
  file.SetFileName(refused);
  file.SetMode(pfReadWriteOpen);
  // Clearing deleteLink keeps byte 28 at 1 through the open and Close.
  file.SetOnIndexMissing([](bool& deleteLink) { deleteLink = false; });
  file.Open();
  EXPECT_TRUE(file.ForceClose());
  file.Close();
  EXPECT_EQ(Bytes(refused)[28], 1);

  // Present under another letter case: stays linked.
  const std::string present = build("indexed.dbf");
  // INDEXED.MDX counts as the index of indexed.dbf despite the different case.
  folder.Write("INDEXED.MDX", std::string(1024, '\0'));
  OpenTable(present, pfReadWriteOpen);
  EXPECT_EQ(Bytes(present)[28], 1);

  // FoxPro tables ignore the flag.
  const std::string fox =
      TDbfBuilder(0x30).ProductionIndex(1).Field("A", 'C', 1).WriteTo(folder.File("fox.dbf"));
  OpenTable(fox, pfReadWriteOpen);
  EXPECT_EQ(Bytes(fox)[28], 1);
}

TEST(DbfFile, MostFieldsAHeaderCanHold) {
  TTempFolder folder;
  const auto build = [](int count) {
    TDbfBuilder builder(0x03);
    for (int i = 0; i < count; ++i) builder.Field("F" + std::to_string(i), 'C', 1);
    return builder;
  };
  // A 16-bit header length holds 2046 descriptors and the terminator.
  const auto file = OpenTable(build(2046).Record({}).WriteTo(folder.File("wide.dbf")));
  EXPECT_EQ(file->FieldDefs().Count(), 2046);
  EXPECT_EQ(file->FieldDefs()[2045].Offset(), 2046);
  // 4095 and 4096 descriptors overflow the stored header length (to 1 and 33):
  // nothing sound can be read from such a header.
  EXPECT_EQ(OpenError(build(4095).Record({}).WriteTo(folder.File("f4095.dbf"))),
            "Invalid DBF file.");
  EXPECT_EQ(OpenError(build(4096).Record({}).WriteTo(folder.File("f4096.dbf"))),
            "Invalid DBF file.");
}

TEST(DbfFile, DamagedFilesGiveTheirErrorOrFallback) {
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .Field("NAME", 'C', 10)
                                .Field("AGE", 'N', 3)
                                .Record({"Anna", " 42"})
                                .Build();
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  // The helpers patch a copy of the good table: a 16-bit value at a header offset, or a single
  // byte.
  const auto withU16 = [&](std::size_t at, std::uint16_t value) {
    std::string bytes = table;
    bytes.replace(at, 2, test::Le16(value));
    return bytes;
  };
  const auto withByte = [&](std::size_t at, char value) {
    std::string bytes = table;
    bytes[at] = value;
    return bytes;
  };
  // Offset 8 holds the header length and 10 the record length; 32 is the first descriptor's name
  // and 32 + 11 its type letter. A file cut to 8 bytes, before the header length, opens with no
  // fields.
  const Case cases[] = {
      {"empty file", "", "Invalid DBF file."},
      {"not a DBF", "Hello, world! This is plain text, not a table at all.", "Invalid DBF file."},
      {"cut before the header length", table.substr(0, 8), ""},  // opens with no fields
      {"cut inside the main header", table.substr(0, 12),
       "Invalid DBF file. Invalid field definition."},
      {"cut inside the descriptors", table.substr(0, 50),
       "Invalid DBF file. Invalid field definition."},
      {"header length below the fixed header", withU16(8, 20), "Invalid DBF file."},
      {"header length without room for a descriptor", withU16(8, 40), "Invalid DBF file."},
      {"field running past the record length", withU16(10, 12),
       "Invalid DBF file. Invalid field definition."},
      {"unknown type letter", withByte(32 + 11, 'X'),
       "Invalid DBF file. Invalid field definition."},
      {"empty field name", withByte(32, '\0'), "Invalid DBF file. Invalid field definition."},
      {"type of another family", withByte(32 + 11, 'V'),
       "Invalid DBF file. Invalid field definition."},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Write("damaged.dbf", c.bytes);
    EXPECT_EQ(OpenError(path), c.error) << c.what;
    // Each damaged file fails the same way whether opened read-only or read-write.
    EXPECT_EQ(OpenError(path, pfReadWriteOpen), c.error) << c.what;
  }
}

// Headers whose lengths disagree with their descriptors: read by what the
// descriptors and the file's size show, with a warning, only where those
// agree; a header filled with descriptors stays as it is, without one.
TEST(DbfFile, HeadersMendedByTheirDescriptorsSaySo) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57).Field("NAME", 'C', 10).Field("AGE", 'N', 3);
  for (const char* name : {"Anna", "Bruno", "Carla", "Dario", "Elena", "Franco"})
    builder.Record({name, " 42"});
  const std::string table = builder.Build();
  const auto withU16 = [](std::string bytes, std::size_t at, std::uint16_t value) {
    bytes.replace(at, 2, test::Le16(value));
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    // The warning's start; empty for none, nullptr when the open fails.
    const char* warning;
    int headerLength;
  };
  // With two descriptors the header is 32 + 2 * 32 + 1 = 97 bytes and a record is 1 + 10 + 3 = 14.
  // A stored 13 is mended only when the file size fits 14-byte records, and a header length of 64
  // only when a terminator lies beyond it.
  const Case cases[] = {
      {"record length one short, confirmed by the size", withU16(table, 10, 13),
       "The header's record length 13 is one byte short of its fields' 14", 97},
      {"record length one short, size not confirming", withU16(table + "xx", 10, 13), nullptr, 0},
      {"record length two short", withU16(table, 10, 12), nullptr, 0},
      {"descriptors running past the header length", withU16(table, 8, 64),
       "The field descriptors run on past the header length 64 to a terminator at 96", 97},
      {"header filled with descriptors",
       TDbfBuilder(0x03)
           .Field("NAME", 'C', 10)
           .Field("AGE", 'N', 3)
           .NoTerminator()
           .Record({"Anna", " 42"})
           .Build(),
       "", 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("mended.dbf", c.bytes);
    if (c.warning == nullptr) {
      EXPECT_EQ(OpenError(path), "Invalid DBF file. Invalid field definition.");
      continue;
    }
    const auto file = OpenTable(path);
    EXPECT_EQ(file->HeaderSize(), c.headerLength);
    ASSERT_EQ(file->FieldDefs().Count(), 2);
    EXPECT_EQ(Text(*file, ReadRecord(*file, 1), 0), "Anna");
    EXPECT_EQ(Value<std::int16_t>(*file, ReadRecord(*file, 1), 1), 42);
    if (*c.warning == '\0') {
      EXPECT_TRUE(file->OpenWarnings().empty());
    } else {
      ASSERT_EQ(file->OpenWarnings().size(), 1u);
      EXPECT_TRUE(file->OpenWarnings()[0].starts_with(c.warning)) << file->OpenWarnings()[0];
      // A mended table reads all six records at the corrected lengths, the last one included.
      EXPECT_EQ(file->RecordCount(), 6);
      EXPECT_EQ(Text(*file, ReadRecord(*file, 6), 0), "Franco");
    }
  }
}

// A file named as a database container whose records are not all there (a
// compressed table) is refused by name, never read as a table or container.
TEST(DbfFile, CompressedTablesAreRefusedByName) {
  TTempFolder folder;
  // The stored count of 29 is not matched by the 7 raw bytes after the header.
  const std::string table = TDbfBuilder(0x03)
                                .Field("NAME", 'C', 10)
                                .StoredRecordCount(29)
                                .RawRecord(std::string("\x00\x06\x8A\x1F\x3C\x91\x42", 7))
                                .NoEofMarker()
                                .Build();
  // The compressed-table message quotes the file name in full.
  EXPECT_EQ(OpenError(folder.Write("DOBR2019.dbc", table)),
            "\"DOBR2019.dbc\" is a compressed table (a DBF header followed by PKWare-imploded "
            "records), which Varkelo does not read.");
  // The same bytes under a table's name are read as what they are.
  EXPECT_EQ(OpenError(folder.Write("plain.dbf", table)), "");
}

// Every header byte replaced by a few telling values: opening either fails
// with the reader's error or gives definitions that decode every record, in
// every kind, without touching a byte outside the record or the destination
// (the sanitizer build checks the latter).
// Decodes every field of every record in every kind, with destinations of
// exactly the size the kind is owed; counts the memos that read as "memo".
int DecodeEverything(TDbfFile& file) {
  // Each field is read in all fifteen kinds, matching or not, so every decoder meets bytes of
  // other types.
  const TFieldType kinds[] = {ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean,
                              ftFloat,  ftCurrency, ftBCD,     ftDate,     ftDateTime,
                              ftBytes,  ftVarBytes, ftAutoInc, ftMemo,     ftBlob};
  int memosRead = 0;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  for (int recNo = 1; recNo <= file.RecordCount(); ++recNo) {
    file.ReadRecord(recNo, record.data());
    for (int i = 0; i < file.FieldDefs().Count(); ++i) {
      const auto size = static_cast<std::size_t>(file.FieldDefs()[i].Size());
      for (const TFieldType kind : kinds) {
        // Each destination is as large as its kind is owed: size + 1 for a string's zero, size for
        // bytes, size + 2 for the var-bytes length, and 8 for the rest. It is at least one byte,
        // so a 0-size field still gets a buffer.
        const std::size_t room = kind == ftString     ? size + 1
                                 : kind == ftBytes    ? size
                                 : kind == ftVarBytes ? size + 2
                                                      : 8;
        std::vector<std::uint8_t> dest(std::max<std::size_t>(room, 1));
        file.GetFieldData(i, kind, record, dest.data(), true);
        // A second call with a null destination, in the non-native form, only asks whether a value
        // is there.
        file.GetFieldData(i, kind, record, nullptr, false);
      }
      std::int32_t block = 0;
      // Any field that yields an integer is taken as a memo block. Only "memo" contents count, so
      // a total above zero shows the memo path was reached through a mutated header.
      if (file.MemoFile() != nullptr && file.GetFieldData(i, ftInteger, record, &block)) {
        std::string contents;
        file.MemoFile()->ReadMemo(block, contents);
        if (contents == "memo") ++memosRead;
      }
    }
  }
  return memosRead;
}

// Every header byte replaced by a few telling values: opening either fails
// with the reader's error or gives definitions that decode every record, in
// every kind, without touching a byte outside the record or the destination
// (the sanitizer build checks the latter).
TEST(DbfFile, DamagedHeadersNeverReachOutsideTheirBuffers) {
  const std::string vfp = TDbfBuilder(0x30)
                              .LanguageId(0x03)
                              .Field("NAME", 'C', 5)
                              .Field("NUM", 'N', 6, 2, 0x02)
                              .Field("NOTE", 'V', 4, 0, 0x02)
                              .Field("WHEN", 'T', 8)
                              .Field("NOTES", 'M', 4)
                              .Field("PRICE", 'Y', 8)
                              .NullFlagsField()
                              .Record({"abc", "  1.50", "xy\x02", test::FoxDateTime(2020, 1, 1),
                                       test::Le32(8), test::Le64(5), test::NullFlags({1})})
                              .Record({"", "", "", "", "", "", ""}, true)
                              .Build();
  // One property entry for field 1, whose 3 bytes DEF start at 31 = 16 + 15.
  const std::string properties = test::Le16(1) + test::Le16(16) + std::string(12, '\0') +
                                 std::string(2, '\0') + test::Le16(1) + "\x04" +
                                 std::string(6, '\0') + test::Le16(31) + test::Le16(3) + "DEF";
  const std::string dbase7 =
      TDbfBuilder(0x8C)
          .LanguageName("DB850IT1")
          .Field("NAME", 'C', 5)
          .Field("ID", '+', 4)
          .Field("COUNT", 'I', 4)
          .Field("PRICE", 'O', 8)
          .Field("STAMP", '@', 8)
          .Field("NOTES", 'M', 10)
          .HeaderTail(properties)
          .Record({"abc", test::DbaseInteger(1), test::DbaseInteger(-1), test::DbaseDouble(2.5),
                   test::DbaseTimeStamp(2020, 1, 1, 1, 1, 1, 1), "         1"})
          .Build();
  struct Case {
    std::string table;
    std::string memo;
  };
  const Case cases[] = {
      {vfp, TMemoBuilder::FoxPro(9, 64).Fox(8, "memo").Bytes()},
      {dbase7, TMemoBuilder::Dbase(2, 512).DbaseIv(1, "memo").Bytes()},
  };
  for (const Case& c : cases) {
    // The header length at byte 8 bounds which bytes are mutated.
    const std::size_t headerEnd = LoadU16LE(c.table.data() + 8);
    int opened = 0;
    int memosRead = 0;
    for (std::size_t at = 0; at < headerEnd; ++at) {
      // Five replacement values per byte, each on a fresh copy of the table and the memo, so the
      // variants never accumulate.
      for (const char value : {'\x00', '\xFF', '\x0D', '\x41', '\x02'}) {
        std::string bytes = c.table;
        bytes[at] = value;
        std::string memoBytes = c.memo;
        // In memory, so that the many variants cost no file system work.
        TDbfFile file;
        file.SetMode(pfMemoryOpen);
        file.SetMemoryStream(&bytes);
        file.SetMemoStream(&memoBytes);
        try {
          file.Open();
        } catch (const EDbfError&) {
          // A refusal with the reader's error is accepted; only variants that open are decoded.
          continue;
        }
        ++opened;
        memosRead += DecodeEverything(file);
        file.Close();
      }
    }
    // At least one variant must open and at least one memo must read back, so the loop really
    // exercised decoding.
    EXPECT_GT(opened, 0);
    EXPECT_GT(memosRead, 0);
  }
}

TEST(DbfFile, ZeroHeaderOrRecordLengthOpensEmpty) {
  TTempFolder folder;
  for (const std::size_t at : {std::size_t{8}, std::size_t{10}}) {
    std::string bytes =
        TDbfBuilder(0x03).Field("NAME", 'C', 10).Record({"Anna"}).Record({"Bob"}).Build();
    // Zeroing the header length (byte 8) or the record length (byte 10) makes a read-write open
    // show no fields, no records, header size 0 and language 0, and leaves the file byte for byte.
    bytes.replace(at, 2, std::string(2, '\0'));
    const std::string path = folder.Write("zero.dbf", bytes);
    const auto file = OpenTable(path, pfReadWriteOpen);
    EXPECT_TRUE(file->ForceClose());
    EXPECT_EQ(file->FieldDefs().Count(), 0);
    EXPECT_EQ(file->RecordCount(), 0);
    EXPECT_EQ(file->HeaderSize(), 0);
    EXPECT_EQ(file->GetLanguageId(), 0);
    EXPECT_EQ(Bytes(path), bytes);
  }
}

TEST(DbfFile, OpenTwiceAndCloseTwiceAreHarmless) {
  TTempFolder folder;
  const std::string path =
      TDbfBuilder(0x03).Field("NAME", 'C', 4).Record({"abcd"}).WriteTo(folder.File("twice.dbf"));
  TDbfFile file;
  file.SetFileName(path);
  file.SetMode(pfReadOnly);
  file.Open();
  // A second Open on an open file does not duplicate the definitions.
  file.Open();
  EXPECT_EQ(file.FieldDefs().Count(), 1);
  file.Close();
  // Closing twice is accepted. Closing clears the language id, and the file opens again
  // afterwards.
  file.Close();
  EXPECT_FALSE(file.IsActive());
  EXPECT_EQ(file.FileLangId(), 0);
  file.Open();
  EXPECT_EQ(file.RecordCount(), 1);
}

TEST(DbfFile, MissingTableIsReported) {
  TTempFolder folder;
  try {
    OpenTable(folder.File("absent.dbf"));
    FAIL();
  } catch (const Exception& e) {
    // The message quotes the full path of the missing file.
    EXPECT_EQ(e.Message(), "Open: file not found: \"" + folder.File("absent.dbf") + "\".");
  }
}

TEST(DbfFile, RecordsBeyondTwoGibibytes) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.Field("NAME", 'C', 999).Record({"first"});
  const std::string path = builder.WriteTo(folder.File("huge.dbf"));
  const std::int64_t header = builder.ComputedHeaderLength();
  // 2,500,000 records of 1000 bytes (999 plus the deletion byte) put the last record past 2^31
  // bytes, so record offsets must be 64-bit.
  const std::int32_t last = 2'500'000;  // past 2^31 bytes of records
  // The widening happens before the multiply, since 2,499,999,000 exceeds a 32-bit int.
  const std::int64_t offset = header + std::int64_t{last - 1} * 1000;
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    // The record starts with a blank deletion byte. Writing it extends the file, whose size then
    // gives the count.
    const std::string record = " last" + std::string(995, ' ');
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  const auto file = OpenTable(path);
  EXPECT_EQ(file->RecordCount(), last);
  EXPECT_EQ(Text(*file, ReadRecord(*file, last), 0), "last");
  EXPECT_EQ(Text(*file, ReadRecord(*file, 1), 0), "first");
}

TEST(DbfFile, BacklinkNamesTheContainerOfAVisualFoxProTable) {
  TTempFolder folder;
  const auto vfp = [] { return TDbfBuilder(0x30).Field("A", 'C', 1); };
  // The backlink takes the last 263 bytes of a Visual FoxPro header, so cutting the header length
  // by 260 keeps only "app".
  const int cut = vfp().Backlink("app.dbc").ComputedHeaderLength() - 260;
  struct Case {
    const char* what;
    TDbfBuilder table;
    std::string backlink;
  };
  const Case cases[] = {
      {"bound", vfp().Backlink("..\\data\\app.dbc"), "..\\data\\app.dbc"},
      {"free", vfp(), ""},
      {"no fields", TDbfBuilder(0x30).Backlink("app.dbc"), "app.dbc"},
      {"no zero byte", vfp().Backlink(std::string(263, 'x')), std::string(263, 'x')},
      {"header cut inside it",
       vfp().Backlink("app.dbc").HeaderLength(static_cast<std::uint16_t>(cut)), "app"},
      {"other families have none", TDbfBuilder(0x03).Field("A", 'C', 1).HeaderTail("app.dbc"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = OpenTable(c.table.WriteTo(folder.File("t.dbf")));
    EXPECT_EQ(file->Backlink(), c.backlink);
    file->Close();
    // Close clears the backlink.
    EXPECT_EQ(file->Backlink(), "");
  }
}

TEST(DbfFile, DatabaseContainerKeepsItsMemosInADct) {
  TTempFolder folder;
  test::TContainerBuilder dbc;
  // A container named app holding one table. Its memo file is renamed App.DCT to test lookup that
  // ignores letter case.
  dbc.Table("t", "t.dbf");
  const std::string path = dbc.WriteTo(folder.Path(), "app");
  std::filesystem::rename(folder.File("app.dct"), folder.File("App.DCT"));
  // Its structural index is a .dcx: a .cdx or .fpt of its name is another file.
  folder.Write("app.cdx", std::string(1024, '\xFF'));
  folder.Write("app.fpt", std::string(512, '\0'));
  {
    const auto file = OpenTable(path);
    ASSERT_NE(file->MemoFile(), nullptr);
    EXPECT_EQ(file->MemoFile()->FileName(), folder.File("App.DCT"));
    EXPECT_EQ(file->GetMemoExt(), ".dct");
    // No index files and no MDX are opened for the container, even though app.cdx lies beside it.
    EXPECT_TRUE(file->IndexFiles().empty());
    EXPECT_EQ(file->MdxFile(), nullptr);
  }
  // Writable and without its memo file, it makes a .dct.
  std::filesystem::remove(folder.File("App.DCT"));
  const std::string upper = folder.File("APP.DBC");
  std::filesystem::rename(path, upper);
  // Renamed APP.DBC and opened writable without its memo file, it creates APP.DCT in the table's
  // case and leaves app.fpt untouched.
  OpenTable(upper, pfReadWriteOpen);
  EXPECT_TRUE(std::filesystem::exists(folder.File("APP.DCT")));
  EXPECT_EQ(Bytes(folder.File("app.fpt")), std::string(512, '\0'));
}

}  // namespace
}  // namespace varkelo
