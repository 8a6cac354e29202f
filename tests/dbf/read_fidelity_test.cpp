// Values of tables written by other programs read as those programs meant
// them: logicals Y/N/?, FoxPro doubles of 0.0, numbers and dates that are
// none, the first day of year 1, dBase IV memo blocks of a table that looks
// like dBase III, field names in other code pages, Clipper's long character
// fields and tables without fields. Each case is a small table written byte
// by byte.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "codepage/code_page.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

void OpenReadOnly(TDbfTable& table, const std::string& path) {
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
}

// The first field's value in every record: its text form, or none.
std::vector<std::optional<std::string>> FirstFieldValues(const TDbfBuilder& builder) {
  TTempFolder folder;
  TDbfTable table;
  OpenReadOnly(table, builder.WriteTo(folder.File("t.dbf")));
  std::vector<std::optional<std::string>> values;
  for (table.First(); !table.Eof(); table.Next()) {
    const TField& field = table.Fields()[0];
    values.push_back(field.IsNull() ? std::nullopt : std::optional(field.AsString()));
  }
  return values;
}

struct TStoredCase {
  const char* What;
  char Type;
  int Length;
  int Decimals;
  std::string Stored;
  std::optional<std::string> Expected;
};

TEST(ReadFidelity, StoredTextValues) {
  const TStoredCase cases[] = {
      {"T", 'L', 1, 0, "T", "True"},
      {"t", 'L', 1, 0, "t", "True"},
      {"Y is yes", 'L', 1, 0, "Y", "True"},
      {"y is yes", 'L', 1, 0, "y", "True"},
      {"F", 'L', 1, 0, "F", "False"},
      {"N", 'L', 1, 0, "N", "False"},
      {"n", 'L', 1, 0, "n", "False"},
      {"? was never set", 'L', 1, 0, "?", std::nullopt},
      {"blank", 'L', 1, 0, " ", std::nullopt},
      {"1 is true", 'L', 1, 0, "1", "True"},
      {"0 is false", 'L', 1, 0, "0", "False"},
      {"f", 'L', 1, 0, "f", "False"},
      {"any other byte is no logical", 'L', 1, 0, "X", std::nullopt},
      {"nor is 2", 'L', 1, 0, "2", std::nullopt},
      {"overflow fill", 'N', 8, 2, "********", std::nullopt},
      {"overflow fill, whole", 'N', 6, 0, "******", std::nullopt},
      {"letters", 'N', 6, 0, "  abc ", std::nullopt},
      {"a blank inside", 'N', 6, 0, " 1 2  ", std::nullopt},
      {"12.5 as a whole number", 'N', 6, 0, "  12.5", "0"},
      {"a number", 'N', 8, 2, "  -12.50", "-12.5"},
      {"an exponent", 'F', 10, 1, "    1.5E+3", "1500"},
      {"all blank", 'N', 6, 0, "      ", std::nullopt},
      {"letters for a date", 'D', 8, 0, "ABCDEFGH", std::nullopt},
      {"a part of letters", 'D', 8, 0, "2024AB01", std::nullopt},
      {"a blank month", 'D', 8, 0, "2024  15", "2024-01-15"},
      {"a date", 'D', 8, 0, "20240229", "2024-02-29"},
  };
  for (const TStoredCase& c : cases) {
    TDbfBuilder builder(0x03);
    builder.LanguageId(0x57).Field("VALUE", c.Type, c.Length, c.Decimals).Record({c.Stored});
    EXPECT_EQ(FirstFieldValues(builder), std::vector<std::optional<std::string>>{c.Expected})
        << c.What;
  }
}

TEST(ReadFidelity, BinaryValues) {
  using Values = std::vector<std::optional<std::string>>;
  // Visual FoxPro 'B': eight zero bytes are 0.0; the null bit alone says "none".
  TDbfBuilder fox(0x30);
  fox.Field({"RATE", 'B', 8, 0, 0x02}).NullFlagsField();
  fox.RawRecord(" " + test::DoubleLe(0.0) + test::NullFlags({}));
  fox.RawRecord(" " + test::DoubleLe(2.5) + test::NullFlags({}));
  fox.RawRecord(" " + test::DoubleLe(0.0) + test::NullFlags({0}));
  EXPECT_EQ(FirstFieldValues(fox), (Values{"0", "2.5", std::nullopt}));

  // FoxPro 2 'B' has no null bits: zero is a value.
  TDbfBuilder fox2(0xF5);
  fox2.Field("RATE", 'B', 8).RawRecord(" " + test::DoubleLe(0.0));
  EXPECT_EQ(FirstFieldValues(fox2), (Values{"0"}));

  // dBase 7 'O' keeps its all-zero "no value".
  TDbfBuilder dbase7(0x04);
  dbase7.Field("RATE", 'O', 8).RawRecord(" " + std::string(8, '\0'));
  EXPECT_EQ(FirstFieldValues(dbase7), (Values{std::nullopt}));

  // 'T' on 1 January of year 1 (Julian day 1721426) and on the day before.
  TDbfBuilder stamps(0x30);
  stamps.Field("STAMP", 'T', 8);
  stamps.RawRecord(" " + test::Le32(1721426) + test::Le32(3'600'000));
  stamps.RawRecord(" " + test::Le32(1721425) + test::Le32(0));
  const Values read = FirstFieldValues(stamps);
  ASSERT_EQ(read.size(), 2u);
  ASSERT_TRUE(read[0].has_value());
  EXPECT_EQ(read[0]->substr(0, 10), "0001-01-01");
  EXPECT_EQ(read[1], std::nullopt);
}

TEST(ReadFidelity, DbaseIvMemoBlocksWhateverTheLanguageByte) {
  struct {
    std::uint8_t Version;
    std::uint8_t Language;
  } const cases[] = {{0x8B, 0x00}, {0x8B, 0x57}, {0x83, 0x00}};
  for (const auto& c : cases) {
    TTempFolder folder;
    TDbfBuilder builder(c.Version);
    builder.LanguageId(c.Language).Field("NOTE", 'M', 10).Record({"         1"});
    const std::string path = builder.WriteTo(folder.File("memo.dbf"));
    std::ofstream(folder.File("memo.dbt"), std::ios::binary) << TMemoBuilder::Dbase(3, 512)
                                                                    .DbaseIv(1, "dBase IV text")
                                                                    .Raw(2, "\x1A\x1A filler")
                                                                    .Bytes();
    TDbfTable table;
    OpenReadOnly(table, path);
    table.First();
    EXPECT_EQ(table.Fields()[0].AsString(), "dBase IV text") << int{c.Version};
  }
}

TEST(ReadFidelity, FieldNamesKeepEveryByteOutsideAscii) {
  // "объём" in UTF-8: upper-casing 1252-wise would turn 0x9E into 0x8E.
  const std::string cyrillic = "\xD0\xBE\xD0\xB1\xD1\x8A\xD1\x91\xD0\xBC";
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57).Field(cyrillic, 'C', 4).Field("name", 'C', 4).Field("\xE9t\xE9", 'C', 4);
  builder.Record({"a", "b", "c"});
  TDbfTable table;
  OpenReadOnly(table, builder.WriteTo(folder.File("names.dbf")));
  ASSERT_EQ(table.FieldCount(), 3);
  EXPECT_EQ(table.Fields()[0].FieldName(), cyrillic);
  EXPECT_EQ(table.Fields()[1].FieldName(), "NAME");
  EXPECT_EQ(table.Fields()[2].FieldName(), "\xE9T\xE9");
  table.First();
  EXPECT_EQ(table.FieldByName(cyrillic).AsString(), "a");
  EXPECT_EQ(table.FieldByName("Name").AsString(), "b");
  EXPECT_EQ(table.FindField("\xC9T\xC9"), nullptr);  // another name in 1252
  EXPECT_NE(table.DbfFile()->GetFieldInfo(cyrillic), nullptr);
}

TEST(ReadFidelity, ClipperLongCharacterFields) {
  // Clipper keeps the high byte of the length in the decimal count: C(300)
  // is length byte 44 and decimal byte 1, C(500) 244 and 1. Its version
  // byte is 0x03 (0x83 with memos) whatever the language byte.
  const struct {
    std::uint8_t Version;
    std::uint8_t Language;
    int Length;
  } cases[] = {
      {0x03, 0x00, 300},
      {0x03, 0x01, 500},
      {0x03, 0x57, 500},
      {0x83, 0x01, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.Version} << ", language "
                                    << int{c.Language} << ", C(" << c.Length << ")");
    const std::string text = std::string(static_cast<std::size_t>(c.Length) - 1, 'x') + "y";
    TDbfBuilder builder(c.Version);
    builder.LanguageId(c.Language)
        .Field({"LONG", 'C', c.Length % 256, c.Length / 256})
        .Field("AFTER", 'C', 3)
        .RecordLength(static_cast<std::uint16_t>(1 + c.Length + 3));
    builder.RawRecord(" " + text + "end");
    TTempFolder folder;
    TDbfTable table;
    OpenReadOnly(table, builder.WriteTo(folder.File("long.dbf")));
    table.First();
    EXPECT_EQ(table.Fields()[0].Size(), c.Length);
    EXPECT_EQ(table.Fields()[0].AsString(), text);
    EXPECT_EQ(table.Fields()[1].AsString(), "end");
  }

  // Where the plain reading adds up, a decimal byte keeps its meaning.
  for (const int language : {0x00, 0x01}) {
    TDbfBuilder plain(0x03);
    plain.LanguageId(static_cast<std::uint8_t>(language))
        .Field({"SHORT", 'C', 5, 1})
        .Record({"abcde"});
    EXPECT_EQ(FirstFieldValues(plain), (std::vector<std::optional<std::string>>{"abcde"}));
  }
}

TEST(ReadFidelity, TableWithoutFields) {
  TDbfBuilder builder(0x03);
  builder.RawRecord(" ").RawRecord(" ").RawRecord("*");
  TTempFolder folder;
  const std::string path = builder.WriteTo(folder.File("shapes.dbf"));
  ASSERT_EQ(builder.ComputedHeaderLength(), 33);
  TDbfTable table;
  OpenReadOnly(table, path);
  EXPECT_EQ(table.FieldCount(), 0);
  // Three one-byte records, the end-of-file mark behind them none.
  EXPECT_EQ(table.RecordCount(), 3);
  int visited = 0;
  for (table.First(); !table.Eof(); table.Next()) ++visited;
  EXPECT_EQ(visited, 2);
  table.Close();

  // Without records: the mark alone counts none, and opening for writing
  // keeps the header's count and the file as they are.
  TDbfBuilder empty(0x03);
  const std::string emptyPath = empty.WriteTo(folder.File("empty.dbf"));
  table.SetTableName(emptyPath);
  table.SetReadOnly(false);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  table.Close();
  const std::string after = TTempFolder::Read(emptyPath);
  EXPECT_EQ(after.size(), empty.Build().size());
  EXPECT_EQ(after.substr(4, 4), std::string(4, '\0'));
}

// Polish and Czech tables of the DOS code pages ICU lacks read in UTF-8.
TEST(ReadFidelity, MazoviaAndKamenickyTablesConvert) {
  const struct {
    std::uint8_t Language;
    int CodePage;
    std::string Stored;
    std::string Utf8;
  } cases[] = {
      {0x69, 620, "\x8F\x92\x86", "Ąłą"},
      {0x68, 895, "\x9B\x91\x96", "Šžů"},
  };
  for (const auto& c : cases) {
    TDbfBuilder builder(0x03);
    builder.LanguageId(c.Language).Field("NAME", 'C', 6).Record({c.Stored});
    TTempFolder folder;
    TDbfTable table;
    OpenReadOnly(table, builder.WriteTo(folder.File("national.dbf")));
    EXPECT_EQ(table.CodePage(), c.CodePage);
    table.First();
    EXPECT_EQ(TCodePageConverter(table.CodePage(), umStop).ToUtf8(table.Fields()[0].AsString()),
              c.Utf8);
  }
}

}  // namespace
}  // namespace varkelo
