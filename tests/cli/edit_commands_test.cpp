// `varkelo-cli append`, `update` and `delete` run as a black box on tables
// built byte by byte, and the tables they write read back with an
// independent reader (Python's dbfread, run as a program). Tables whose
// index file would go stale are refused and left byte for byte as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/cdx_tree.h"
#include "run_cli.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

// Every record dbfread sees (deleted ones apart), one line each, then the
// number of deleted records. dbfread takes the length in a dBase IV memo
// block for that of the contents, though it counts the block's own 8 header
// bytes too, and so reads 8 bytes of filler after each such memo: with
// "dbase4" they are dropped.
constexpr char kDbfreadScript[] = R"(import sys
from dbfread import DBF
table = DBF(sys.argv[1], encoding=sys.argv[2], char_decode_errors="strict")
for record in table:
    values = list(record.values())
    if sys.argv[3] == "dbase4":
        values = [v[:-8] if isinstance(v, str) and k == "NOTE" and v else v
                  for k, v in zip(record.keys(), values)]
    print(repr(values))
print(len(table.deleted))
)";

std::string ReadWithDbfread(const TTempFolder& folder, const std::string& path,
                            const std::string& encoding, bool dbase4Memos = false) {
  const std::string script = folder.Write("read.py", kDbfreadScript);
  const test::TCliRun run = test::RunVarkeloCli(
      folder, {script, path, encoding, dbase4Memos ? "dbase4" : "-"}, {}, "/usr/bin/python3");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return run.Out;
}

std::string WriteTable(const TTempFolder& folder, std::uint8_t version, std::uint8_t languageId) {
  TDbfBuilder builder(version);
  builder.LanguageId(languageId)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 6, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("NOTE", 'M', 10)
      .Record({"first", "  1.00", "20000101", "F", ""})
      .Record({"second", "  2.00", "20000102", "T", ""});
  if (version == 0xF5)
    folder.Write("t.fpt", TMemoBuilder::FoxPro(8, 64).Bytes());
  else
    folder.Write("t.dbt", TMemoBuilder::Dbase(1, 512).Bytes());
  return builder.WriteTo(folder.File("t.dbf"));
}

TEST(EditCommands, ChangesReadBackWithAnIndependentReader) {
  // dBase III memos (also with a language driver), dBase IV memos, FoxPro memos.
  for (const std::uint8_t version : {std::uint8_t{0x83}, std::uint8_t{0x8B}, std::uint8_t{0xF5}}) {
    TTempFolder folder;
    const std::string path = WriteTable(folder, version, 0x57);
    test::TCliRun run = test::RunVarkeloCliInCLocale(
        folder, {"append", path, "NAME=Caff\xC3\xA8", "QTY=-1.5", "BORN=2024-03-05", "OK=y",
                 "NOTE=a memo\nof two lines"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Record 3 appended.\n");
    run = test::RunVarkeloCliInCLocale(
        folder, {"update", path, "1", "QTY=12.25", "BORN=", "NOTE=first note"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Record 1 updated.\n");
    run = test::RunVarkeloCliInCLocale(folder, {"delete", path, "2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Record 2 deleted.\n");

    EXPECT_EQ(ReadWithDbfread(folder, path, "cp1252", version == 0x8B),
              "['first', 12.25, None, False, 'first note']\n"
              "['Caffè', -1.5, datetime.date(2024, 3, 5), True, 'a memo\\nof two lines']\n"
              "1\n")
        << int{version};
  }
}

TEST(EditCommands, RefusedChangesLeaveTheTableAsItWas) {
  TTempFolder folder;
  const std::string path = WriteTable(folder, 0x8B, 0x02);  // code page 850
  const std::string before = ReadWithDbfread(folder, path, "cp850");
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;
  };
  const std::vector<Case> cases = {
      {{"update", path, "1", "QTY=3", "NAME=\xE2\x82\xAC 5"},
       "Text \"\xE2\x82\xAC 5\" cannot be stored in table t.dbf: code page 850 has no form for "
       "some of its characters."},
      {{"update", path, "1", "QTY=123456"}, "Value 123456.00 does not fit field QTY."},
      {{"append", path, "NAME=x", "QTY=1000"}, "Value 1000.00 does not fit field QTY."},
      {{"update", path, "9", "QTY=1"}, "record 9 is not in the table or is flagged deleted"},
      {{"update", path, "1", "PRICE=1"}, "Field not found : \"PRICE\""},
      {{"update", path, "1", "QTY"}, "\"QTY\" is not of the form FIELD=VALUE"},
  };
  for (const Case& c : cases) {
    const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, c.Arguments);
    EXPECT_EQ(run.ExitCode, 1) << c.Error;
    EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
  }
  EXPECT_EQ(ReadWithDbfread(folder, path, "cp850"), before);
}

// A Visual FoxPro table of one record, with its structural-index flag as given.
TDbfBuilder Contacts(std::uint8_t flags) {
  TDbfBuilder builder(0x30);
  builder.LanguageId(0x03).ProductionIndex(flags).Field("FIRST_NAME", 'C', 10).Record({"Anna"});
  return builder;
}

const TCdxBuilder kContactsCdx =
    TCdxBuilder().Tag(TCdxTag("FIRST", "UPPER(FIRST_NAME)").WithKeys({{"ANNA", 1}}));
// FoxPro's "!" is no operator of the expression compiler: the tag cannot be kept.
const TCdxBuilder kUnkeptCdx = TCdxBuilder().Tag(
    TCdxTag("FIRST", "UPPER(FIRST_NAME)").WithFor("!DELETED()").WithKeys({{"ANNA", 1}}));
const char kUnkeptWhy[] = " (the key or FOR clause of tag \"FIRST\" does not compile)";

TEST(EditCommands, TablesWhoseIndexWouldGoStaleAreNotChanged) {
  const struct {
    const char* Table;
    const char* Index;
    TDbfBuilder Builder;
    std::string IndexBytes;
    // A writable open of a dBase table stamps today's date in its header (bytes 1 to 3).
    std::size_t KeptFrom;
    std::string Why = "";
  } cases[] = {
      {"contacts.dbf", "contacts.cdx", Contacts(0x01), kUnkeptCdx.Build(), 0, kUnkeptWhy},
      {"contacts.dbf", "Contacts.CDX", Contacts(0x07), kUnkeptCdx.Build(), 0, kUnkeptWhy},
      // A damaged .cdx is the application's all the same.
      {"contacts.dbf", "contacts.cdx", Contacts(0x01), std::string(700, 'x'), 0},
      // An .mdx in a sort order this program has no table for.
      {"t.dbf", "t.mdx",
       TDbfBuilder(0x03)
           .LanguageId(0x1B)
           .ProductionIndex(1)
           .Field("FIRST_NAME", 'C', 10)
           .Record({"Anna"}),
       test::TMdxBuilder().LanguageId(0x1B).Tag({"FIRST", "FIRST_NAME"}).Build(), 4,
       " (its language driver DB437US0 sorts by a table this program does not have)"},
      // A Clipper-family table flags its .cdx as dBase flags an .mdx.
      {"t.dbf", "T.CDX",
       TDbfBuilder(0x03).ProductionIndex(1).Field("FIRST_NAME", 'C', 10).Record({"Anna"}),
       kUnkeptCdx.Build(), 4, kUnkeptWhy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    TTempFolder folder;
    const std::string path = c.Builder.WriteTo(folder.File(c.Table));
    const std::string index = folder.Write(c.Index, c.IndexBytes);
    const std::string table = TTempFolder::Read(path);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"append", path, "FIRST_NAME=Test"},
          std::vector<std::string>{"update", path, "1", "FIRST_NAME=Test"},
          std::vector<std::string>{"delete", path, "1"}}) {
      SCOPED_TRACE(arguments[0]);
      const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, arguments);
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err, "varkelo-cli: " + path + ": Dataset is read-only.\n" + c.Index + c.Why +
                             " would not be kept up to date\n");
      EXPECT_EQ(TTempFolder::Read(path).substr(c.KeptFrom), table.substr(c.KeptFrom));
      EXPECT_EQ(TTempFolder::Read(index), c.IndexBytes);
    }
  }
}

TEST(EditCommands, TablesWithAStructuralCdxAreChangedWithTheirTagsKept) {
  const struct {
    const char* What;
    TDbfBuilder Table;
  } cases[] = {
      {"Visual FoxPro", Contacts(0x01)},
      {"a dBase III table of a Clipper-family tool",
       TDbfBuilder(0x03).ProductionIndex(1).Field("FIRST_NAME", 'C', 10).Record({"Anna"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    const std::string path = c.Table.WriteTo(folder.File("contacts.dbf"));
    kContactsCdx.WriteTo(folder.File("contacts.cdx"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"append", path, "FIRST_NAME=bea"},
          std::vector<std::string>{"append", path, "FIRST_NAME=Aldo"},
          std::vector<std::string>{"update", path, "1", "FIRST_NAME=Zoe"},
          std::vector<std::string>{"delete", path, "2"}}) {
      const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, arguments);
      EXPECT_EQ(run.ExitCode, 0) << arguments[0] << ": " << run.Err;
    }
    TDbfTable table;
    table.SetTableName(path);
    table.SetReadOnly(true);
    table.Open();
    TCdxTreeReader reader(dynamic_cast<TCdxFile&>(*table.DbfFile()->IndexFiles().front()));
    const TCdxKey directory = reader.AllKeys(reader.TagHeader(0)).front();
    EXPECT_EQ(reader.AllKeys(reader.TagHeader(directory.RecNo)),
              (std::vector<TCdxKey>{{"ALDO      ", 3}, {"BEA       ", 2}, {"ZOE       ", 1}}));
    EXPECT_EQ(TTempFolder::Read(path)[28], 1);
  }
}

TEST(EditCommands, FoxProTablesWithoutAStructuralIndexAreChangedAsBefore) {
  // The flag clear beside a .cdx of another program; the flag set without a .cdx.
  for (const std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0x01}}) {
    SCOPED_TRACE(int{flags});
    TTempFolder folder;
    const std::string path = Contacts(flags).WriteTo(folder.File("contacts.dbf"));
    if (flags == 0) kContactsCdx.WriteTo(folder.File("contacts.cdx"));
    test::TCliRun run = test::RunVarkeloCliInCLocale(folder, {"append", path, "FIRST_NAME=Test"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Record 2 appended.\n");
    run = test::RunVarkeloCliInCLocale(folder, {"delete", path, "1"});
    EXPECT_EQ(run.Out, "Record 1 deleted.\n") << run.Err;
    EXPECT_EQ(TTempFolder::Read(path)[28], static_cast<char>(flags));
  }
}

}  // namespace
}  // namespace varkelo
