// `varkelo-cli info` and `varkelo-cli dump` run as a black box on tables built
// byte by byte in a throwaway folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

// dBase IV with a memo file, an ANSI accent, quotes in a long and a short
// text, a deleted record and a wrong stored record count (which a writable
// open would repair).
std::string WriteDbaseTable(const TTempFolder& folder) {
  // Info reports version byte 0x8B as "xBaseIV", level 4. Language id 0x57 is decimal 87 and
  // yields code page 1252 with source "languageDriver". The third record is passed true and so is
  // deleted. The stored count of 7 disagrees with the four records written.
  TDbfBuilder builder(0x8B);
  builder.LanguageId(0x57)
      .Field("ID", 'N', 4)
      .Field("NAME", 'C', 12)
      .Field("PRICE", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("NOTE", 'M', 10)
      .StoredRecordCount(7)
      .Record({"   1", "Caff\xE8 \"A\"", "   12.50", "20240229", "T", "         1"})
      .Record({"  -2", "  x,\"y", "-0.125", "20230229", "f", "          "})
      .Record({"   3", "gone", "    1.00", "20240101", "T", ""}, true)
      .Record({"    ", "", "", "", " ", "         2"});
  // Memo block 1 holds a CRLF text and block 2 is empty. So record 1's NOTE reads "line1\r\nline2"
  // and record 4's reads "". Record 2's blank reference reads as null.
  folder.Write("data.dbt",
               TMemoBuilder::Dbase(3, 512).DbaseIv(1, "line1\r\nline2").DbaseIv(2, "").Bytes());
  return builder.WriteTo(folder.File("data.dbf"));
}

// Each expected number follows from the descriptors. The header is 32 bytes, plus 6 field
// descriptors of 32, plus 1 terminator, which gives 225. A record is 1 deletion flag plus
// 4+12+8+8+1+10, which gives 44. Offsets start at 1 and add each length, so they run 1, 5, 17, 25,
// 33, 34. records is 4, the records actually present, not the stored 7.
TEST(InfoCommand, DescribesTheTableFile) {
  TTempFolder folder;
  const std::string path = WriteDbaseTable(folder);
  const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, {"info", path});
  // Streaming Err into the failure message shows why the tool failed, not just that it did.
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "{\"version\":\"xBaseIV\",\"level\":4,\"codepage\":1252,\"fileCodepage\":1252,"
            "\"codepageSource\":\"languageDriver\",\"languageId\":87,\"records\":4,"
            "\"headerLength\":225,\"recordLength\":44,"
            "\"memo\":\"data.dbt\",\"indexes\":[],\"fields\":["
            "{\"name\":\"ID\",\"type\":\"N\",\"kind\":\"ftSmallint\",\"size\":4,\"precision\":0,"
            "\"length\":4,\"decimals\":0,\"offset\":1},"
            "{\"name\":\"NAME\",\"type\":\"C\",\"kind\":\"ftString\",\"size\":12,\"precision\":0,"
            "\"length\":12,\"decimals\":0,\"offset\":5},"
            "{\"name\":\"PRICE\",\"type\":\"N\",\"kind\":\"ftFloat\",\"size\":8,\"precision\":2,"
            "\"length\":8,\"decimals\":2,\"offset\":17},"
            "{\"name\":\"BORN\",\"type\":\"D\",\"kind\":\"ftDate\",\"size\":8,\"precision\":0,"
            "\"length\":8,\"decimals\":0,\"offset\":25},"
            "{\"name\":\"OK\",\"type\":\"L\",\"kind\":\"ftBoolean\",\"size\":1,\"precision\":0,"
            "\"length\":1,\"decimals\":0,\"offset\":33},"
            "{\"name\":\"NOTE\",\"type\":\"M\",\"kind\":\"ftMemo\",\"size\":10,\"precision\":0,"
            "\"length\":10,\"decimals\":0,\"offset\":34}]}\n");
  EXPECT_EQ(run.Err, "");
}

TEST(InfoCommand, VisualFoxProHidesItsNullFlagsAndMissingMemoIsNull) {
  TTempFolder folder;
  // NOTE refers to block 0 and no fox.fpt is written. Info must still succeed and report "memo" as
  // null, and must leave the hidden null-flags field out of the field list.
  TDbfBuilder builder(0x30);
  builder.LanguageId(0x02)
      .Field("QTY", 'N', 5, 0, 0x02)
      .Field("NOTE", 'M', 4)
      .NullFlagsField()
      .Record({"    1", test::Le32(0), test::NullFlags({})});
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"info", builder.WriteTo(folder.File("fox.dbf"))});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Only the opening keys are matched, so the field list need not be spelled out. Language 0x02
  // gives code page 850 here.
  EXPECT_NE(
      run.Out.find("\"version\":\"xVisualFoxPro\",\"level\":30,\"codepage\":850,"
                   "\"fileCodepage\":850,\"codepageSource\":\"languageDriver\",\"languageId\":2,"
                   "\"records\":1,"),
      std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("\"memo\":null"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("NULLFLAGS"), std::string::npos) << run.Out;
  // Info must not create a memo file for a table that lacks one.
  EXPECT_FALSE(std::filesystem::exists(folder.File("fox.fpt")));
}

// Dump writes this header line before the records. It lists the same fields as info but without
// kind or offset.
const std::string kJsonHeader =
    "{\"fields\":[{\"name\":\"ID\",\"type\":\"N\",\"size\":4,\"precision\":0,\"length\":4,"
    "\"decimals\":0},"
    "{\"name\":\"NAME\",\"type\":\"C\",\"size\":12,\"precision\":0,\"length\":12,\"decimals\":0},"
    "{\"name\":\"PRICE\",\"type\":\"N\",\"size\":8,\"precision\":2,\"length\":8,\"decimals\":2},"
    "{\"name\":\"BORN\",\"type\":\"D\",\"size\":8,\"precision\":0,\"length\":8,\"decimals\":0},"
    "{\"name\":\"OK\",\"type\":\"L\",\"size\":1,\"precision\":0,\"length\":1,\"decimals\":0},"
    "{\"name\":\"NOTE\",\"type\":\"M\",\"size\":10,\"precision\":0,\"length\":10,\"decimals\":0}]}"
    "\n";
// The accented byte decodes through 1252 and the quotes are JSON-escaped. This N field keeps
// PRICE's stored digits, trailing zero included (12.50), unlike the F field in
// DecimalNumbersInShortestForm.
const std::string kFirst =
    "{\"ID\":1,\"NAME\":\"Caffè \\\"A\\\"\",\"PRICE\":12.50,\"BORN\":\"2024-02-29\","
    "\"OK\":true,\"NOTE\":\"line1\\r\\nline2\"}\n";
// "-0.125" has three decimals in a 2-decimal field and is printed as stored. 20230229 is no date,
// so BORN is null. A lowercase "f" reads as false. The blank memo reference gives a null NOTE, and
// the leading spaces of NAME are kept.
const std::string kSecond =
    "{\"ID\":-2,\"NAME\":\"  "
    "x,\\\"y\",\"PRICE\":-0.125,\"BORN\":null,\"OK\":false,\"NOTE\":null}\n";
// This line is printed only with --show-deleted. Its memo reference is empty, hence NOTE is null.
const std::string kDeleted =
    "{\"ID\":3,\"NAME\":\"gone\",\"PRICE\":1.00,\"BORN\":\"2024-01-01\",\"OK\":true,\"NOTE\":null}"
    "\n";
// Blank number, text, date and logical fields all read as null. NOTE is "" because block 2 exists
// and is empty, so an empty memo stays distinct from no memo.
const std::string kBlank =
    "{\"ID\":null,\"NAME\":null,\"PRICE\":null,\"BORN\":null,\"OK\":null,\"NOTE\":\"\"}\n";

TEST(DumpCommand, JsonLinesInCanonicalForms) {
  TTempFolder folder;
  const std::string path = WriteDbaseTable(folder);
  // The byte snapshot lets the end of the test prove that no run wrote to the table.
  const std::string before = TTempFolder::Read(path);
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  };
  // The two cases differ only by kDeleted. So an explicit jsonl format gives the same lines as no
  // option, and deleted records appear in file order.
  const Case cases[] = {
      {{}, kJsonHeader + kFirst + kSecond + kBlank},
      {{"--format", "jsonl", "--show-deleted"}, kJsonHeader + kFirst + kSecond + kDeleted + kBlank},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"dump", path};
    // Options follow the path on the command line.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.expected);
  }
  // Neither command changed the file, not even its wrong record count.
  test::RunVarkeloCliInCLocale(folder, {"info", path});
  EXPECT_EQ(TTempFolder::Read(path), before);
}

TEST(DumpCommand, CsvWithHeaderAndQuoting) {
  TTempFolder folder;
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", WriteDbaseTable(folder), "--format", "csv"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Rows end in CRLF. A value holding a quote, comma or line break is quoted, with inner quotes
  // doubled, and the embedded CRLF stays raw. Nulls are empty and unquoted, while the last row's
  // empty memo is written as "" so the two stay apart.
  EXPECT_EQ(run.Out,
            "ID,NAME,PRICE,BORN,OK,NOTE\r\n"
            "1,\"Caffè \"\"A\"\"\",12.50,2024-02-29,true,\"line1\r\nline2\"\r\n"
            "-2,\"  x,\"\"y\",-0.125,,false,\r\n"
            ",,,,,\"\"\r\n");
}

TEST(DumpCommand, TextForms) {
  TTempFolder folder;
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", WriteDbaseTable(folder), "--text-forms"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // --text-forms keeps the JSON header but gives each value as a string. Numbers appear in
  // shortest form ("12.5"), logicals as True/False, and nulls as empty strings.
  EXPECT_EQ(run.Out, kJsonHeader +
                         "{\"ID\":\"1\",\"NAME\":\"Caffè \\\"A\\\"\",\"PRICE\":\"12.5\","
                         "\"BORN\":\"2024-02-29\",\"OK\":\"True\",\"NOTE\":\"line1\\r\\nline2\"}\n"
                         "{\"ID\":\"-2\",\"NAME\":\"  x,\\\"y\",\"PRICE\":\"-0.125\",\"BORN\":\"\","
                         "\"OK\":\"False\",\"NOTE\":\"\"}\n"
                         "{\"ID\":\"\",\"NAME\":\"\",\"PRICE\":\"\",\"BORN\":\"\",\"OK\":\"\","
                         "\"NOTE\":\"\"}\n");
}

TEST(DumpCommand, VisualFoxProKinds) {
  TTempFolder folder;
  TDbfBuilder builder(0x30);
  builder.LanguageId(0x03)
      .Field("NAME", 'V', 6)
      .Field("BIN", 'Q', 4)
      .Field("N", 'I', 4)
      .Field("PRICE", 'Y', 8)
      .Field("WHEN", 'T', 8)
      .Field("RATE", 'B', 8)
      .Field("QTY", 'N', 3, 0, 0x02)
      .NullFlagsField()
      .Record({std::string("ab\"\0\0\x03", 6), std::string("\x01\x02\0\x02", 4), test::Le32(-7),
               test::Le64(123456), test::FoxDateTime(2024, 3, 5, 13, 45, 30, 250),
               test::DoubleLe(0.1), " 42", test::NullFlags({0, 1})})
      .Record({"abcdef", std::string("\xFF\0\0\x01", 4), test::Le32(0),
               test::Le64(static_cast<std::uint64_t>(-10000)), test::FoxDateTime(1999, 12, 31),
               std::string(8, '\0'), "  7", test::NullFlags({2})});
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", builder.WriteTo(folder.File("vfp.dbf"))});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The header line is skipped, so only the record lines are compared.
  const std::size_t firstLine = run.Out.find('\n') + 1;
  // PRICE is the stored integer divided by 10000 with four decimals kept: 123456 gives 12.3456 and
  // -10000 gives -1.0000. WHEN shows milliseconds only when they are not zero. Eight zero bytes of
  // RATE read as 0.
  EXPECT_EQ(run.Out.substr(firstLine),
            "{\"NAME\":\"ab\\\"\",\"BIN\":\"b64:AQI=\",\"N\":-7,\"PRICE\":12.3456,"
            "\"WHEN\":\"2024-03-05T13:45:30.250\",\"RATE\":0.1,\"QTY\":42}\n"
            "{\"NAME\":\"abcdef\",\"BIN\":\"b64:/wAAAQ==\",\"N\":0,\"PRICE\":-1.0000,"
            "\"WHEN\":\"1999-12-31T00:00:00\",\"RATE\":0,\"QTY\":null}\n");
}

TEST(DumpCommand, DecimalNumbersInShortestForm) {
  struct Case {
    std::string stored;
    std::string json;
  };
  // The declared 2 decimals do not shape the output; each value comes out in shortest form. 1e20
  // is still written plain but -1E21 gets an exponent, and 0.0000001 stays plain while 1e-8 does
  // not. Eighteen digits or more round to the nearest double (…678 gives …680). "-0.00" keeps its
  // sign. Trailing junk, overflow stars and blanks read as null.
  const Case cases[] = {
      {"  -012.500", "-12.5"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"+7", "7"},
      {"1.", "1"},
      {"-0.00", "-0"},
      {"100000.00", "100000"},
      {"0.0000001", "0.0000001"},
      {"0.00000001", "1e-8"},
      {"123456789.123456", "123456789.123456"},
      {"123456789012345678", "123456789012345680"},
      {"99999999999999999999", "100000000000000000000"},
      {"-1E21", "-1e+21"},
      {"2.5e-12", "2.5e-12"},
      {"1.5E3", "1500"},
      {"12abc", "null"},
      {"*********", "null"},
      {"", "null"},
  };
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.Field("X", 'F', 20, 2);
  // There is one record per case in order, so the expected lines can be built from the same list.
  for (const Case& c : cases) builder.Record({c.stored});
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", builder.WriteTo(folder.File("num.dbf"))});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  std::string expected =
      "{\"fields\":[{\"name\":\"X\",\"type\":\"F\",\"size\":20,\"precision\":2,\"length\":20,"
      "\"decimals\":2}]}\n";
  for (const Case& c : cases) expected += "{\"X\":" + c.json + "}\n";
  EXPECT_EQ(run.Out, expected);
}

TEST(DumpCommand, TextAndDatesAsTheDecodingReadsThem) {
  struct Case {
    std::string text;
    std::string date;
    std::string json;
  };
  const Case cases[] = {
      {std::string("ab\0cd ", 6), "20240229", R"("T":"ab","D":"2024-02-29")"},
      {std::string(6, '\0'), "20230229", R"("T":"","D":null)"},
      {"  lead", "2024  15", R"("T":"  lead","D":"2024-01-15")"},
      {"", "00000000", R"("T":null,"D":null)"},
      {"\xE8\x80", "99991231", R"("T":"è€","D":"9999-12-31")"},
      {"a\"b\\c", "00010101", R"("T":"a\"b\\c","D":"0001-01-01")"},
      {"a\tb\x7F", "2024013a", R"("T":"a\tb\u007f","D":null)"},
      {"x", "ABCDEFGH", R"("T":"x","D":null)"},
  };
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57).Field("T", 'C', 6).Field("D", 'D', 8);
  for (const Case& c : cases) builder.Record({c.text, c.date});
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", builder.WriteTo(folder.File("td.dbf"))});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The header is taken from the output itself, since only the values are under test.
  std::string expected = run.Out.substr(0, run.Out.find('\n') + 1);
  for (const Case& c : cases) expected += "{" + c.json + "}\n";
  EXPECT_EQ(run.Out, expected);
}

TEST(DumpCommand, CodePageOfTheTableOrTheOneAskedFor) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x02).Field("NAME", 'C', 4).Record({"\x82\x80"});
  const std::string path = builder.WriteTo(folder.File("oem.dbf"));
  struct Case {
    std::vector<std::string> options;
    std::string name;
  };
  // With no option the table's own code page 850 applies. --codepage replaces it, so the same two
  // bytes decode differently under 1252 and 866.
  const Case cases[] = {
      {{}, "éÇ"},
      {{"--codepage", "1252"}, "‚€"},
      {{"--codepage", "866"}, "ВА"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"dump", path, "--format", "csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "NAME\r\n" + c.name + "\r\n");
  }
}

TEST(DumpCommand, FailuresNameTheFileAndExitWithOne) {
  TTempFolder folder;
  const std::string missing = folder.File("missing.dbf");
  const std::string notDbf = folder.Write("text.dbf", "hello, this is no table\n");
  // Bulgarian 868 has no converter here; ASCII text needs none.
  TDbfBuilder builder(0x03);
  // The ASCII record converts without a converter. The second record's byte 0xC0 is what forces
  // the failure.
  builder.LanguageId(0x8E).Field("NAME", 'C', 4).Record({"x"}).Record({"\xC0"});
  const std::string noConverter = builder.WriteTo(folder.File("bg.dbf"));
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Every failure gives exit code 1, nothing on standard output, and one error line prefixed with
  // the program and file names. An unconvertible code page gets the same message whether it is the
  // table's own or one asked for.
  const Case cases[] = {
      {{"dump", missing},
       "varkelo-cli: " + missing + ": Open: file not found: \"" + missing + "\".\n"},
      {{"info", missing},
       "varkelo-cli: " + missing + ": Open: file not found: \"" + missing + "\".\n"},
      {{"dump", notDbf}, "varkelo-cli: " + notDbf + ": Invalid DBF file.\n"},
      {{"dump", noConverter},
       "varkelo-cli: " + noConverter +
           ": code page 868 cannot be converted here; choose another with --codepage\n"},
      {{"dump", noConverter, "--codepage", "12345"},
       "varkelo-cli: " + noConverter +
           ": code page 12345 cannot be converted here; choose another with --codepage\n"},
  };
  for (const Case& c : cases) {
    const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, c.arguments);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.error);
  }
  EXPECT_EQ(
      test::RunVarkeloCliInCLocale(folder, {"dump", noConverter, "--codepage", "850"}).ExitCode, 0);
  // An unknown format is only required to fail, with any nonzero code.
  EXPECT_NE(test::RunVarkeloCliInCLocale(folder, {"dump", noConverter, "--format", "xml"}).ExitCode,
            0);
  // Nothing to convert: a table of numbers, or of no records, dumps in any code page.
  TDbfBuilder numbers(0x03);
  numbers.LanguageId(0x8E).Field("N", 'N', 3).Record({"  1"});
  // The 868 language id does not block a dump that has no text to convert.
  EXPECT_EQ(
      test::RunVarkeloCliInCLocale(folder, {"dump", numbers.WriteTo(folder.File("num.dbf"))}).Out,
      "{\"fields\":[{\"name\":\"N\",\"type\":\"N\",\"size\":3,\"precision\":0,\"length\":3,"
      "\"decimals\":0}]}\n"
      "{\"N\":1}\n");
  TDbfBuilder none(0x03);
  none.LanguageId(0x8E).Field("NAME", 'C', 4);
  // A table with a text field but no records also dumps under 868.
  EXPECT_EQ(test::RunVarkeloCliInCLocale(folder, {"dump", none.WriteTo(folder.File("none.dbf"))})
                .ExitCode,
            0);
}

// A table whose code page has no converter still shows its field names; what
// in them is not UTF-8 is substituted, so the output stays UTF-8.
TEST(DumpCommand, NamesOfACodePageWithoutAConverterStayUtf8) {
  TTempFolder folder;
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x8E).Field("N\xC0", 'N', 3).Record({"  1"});
  const test::TCliRun run =
      test::RunVarkeloCliInCLocale(folder, {"dump", builder.WriteTo(folder.File("bg.dbf"))});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The byte 0xC0 in the field name becomes U+FFFD, encoded as EF BF BD, both in the header and as
  // the record key.
  EXPECT_EQ(run.Out,
            "{\"fields\":[{\"name\":\"N\xEF\xBF\xBD\",\"type\":\"N\",\"size\":3,"
            "\"precision\":0,\"length\":3,\"decimals\":0}]}\n{\"N\xEF\xBF\xBD\":1}\n");
}

}  // namespace
}  // namespace varkelo

namespace varkelo {
namespace {

// Tables the reader reads past something: what info and dump say on the
// error output, where the code page came from, and the values.
TEST(InfoAndDump, SayWhatTheyReadPastAndWhereTheCodePageCameFrom) {
  const std::string utf8 = "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD";  // Žluťoučký
  const std::string shortRecord = [] {
    std::string bytes = TDbfBuilder(0x03)
                            .LanguageId(0x57)
                            .Field("NAME", 'C', 4)
                            .Record({"Anna"})
                            .Record({"Enzo"})
                            .Build();
    // Bytes 10 and 11 of a DBF header hold the record length. 4 is one short of the 1 + 4 the
    // fields need, so the reader reads past it with a warning and still yields the last record.
    bytes.replace(10, 2, test::Le16(4));
    return bytes;
  }();
  struct Case {
    const char* what;
    std::string table;
    const char* cpg;  // nullptr: none
    std::vector<std::string> options;
    std::string source;
    std::string warning;  // empty: none
    std::string lastName;
  };
  // codepageSource records where the code page came from: the language driver, a .cpg file, text
  // found to be all UTF-8 (with a warning when nothing names a code page), or --codepage. The
  // option wins even over UTF-8 text, so bytes C3 A9 decode as 1252 "Ã©".
  const Case cases[] = {
      {"record length one short",
       shortRecord,
       nullptr,
       {},
       "languageDriver",
       "varkelo-cli: warning: The header's record length 4 is one byte short of its fields' 5",
       "Enzo"},
      {".cpg naming UTF-8",
       TDbfBuilder(0x03).Field("NAME", 'C', 16).Record({"x"}).Record({utf8}).Build(),
       "UTF-8",
       {},
       "cpg",
       "",
       utf8},
      {"UTF-8 text, no .cpg",
       TDbfBuilder(0x03).Field("NAME", 'C', 16).Record({"x"}).Record({utf8}).Build(),
       nullptr,
       {},
       "utf8Text",
       "varkelo-cli: warning: The table names no code page and all its text is UTF-8",
       utf8},
      {"UTF-8 text, code page chosen",
       TDbfBuilder(0x03).Field("NAME", 'C', 4).Record({"x"}).Record({"\xC3\xA9"}).Build(),
       nullptr,
       {"--codepage", "1252"},
       "option",
       "",
       "Ã©"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string path = folder.Write("t.dbf", c.table);
    // The .cpg name differs in case from t.dbf, and the test expects it to be found.
    if (c.cpg != nullptr) folder.Write("T.cpg", c.cpg);
    std::vector<std::string> info = {"info", path};
    info.insert(info.end(), c.options.begin(), c.options.end());
    const test::TCliRun described = test::RunVarkeloCliInCLocale(folder, info);
    EXPECT_EQ(described.ExitCode, 0) << described.Err;
    EXPECT_NE(described.Out.find("\"codepageSource\":\"" + c.source + "\""), std::string::npos)
        << described.Out;
    std::vector<std::string> dump = {"dump", path, "--format", "csv"};
    dump.insert(dump.end(), c.options.begin(), c.options.end());
    const test::TCliRun dumped = test::RunVarkeloCliInCLocale(folder, dump);
    EXPECT_EQ(dumped.ExitCode, 0) << dumped.Err;
    // Only the last row is compared, since it carries the decoded text.
    EXPECT_TRUE(dumped.Out.ends_with(c.lastName + "\r\n")) << dumped.Out;
    // Info and dump must both give the same warning, or neither any.
    for (const test::TCliRun* run : {&described, &dumped}) {
      if (c.warning.empty())
        EXPECT_EQ(run->Err, "");
      else
        EXPECT_TRUE(run->Err.starts_with(c.warning)) << run->Err;
    }
  }
}

TEST(InfoAndDump, DescriptorNumbersAsWrittenAndLogicalsOfDigits) {
  TTempFolder folder;
  // A 50-wide N field is listed as size 20, kind ftLargeint, with length 50 as written. Trailing
  // spaces and NULs after "1234." still read as 1234. In the L field "1" is true, "0" is false and
  // "2" is null.
  const std::string path =
      TDbfBuilder(0x03)
          .LanguageId(0x57)
          .Field("WIDE", 'N', 50)
          .Field("OK", 'L', 1)
          .Record({std::string(46, ' ') + "1234", "1"})
          .Record({"1234.   " + std::string(38, ' ') + std::string(4, '\0'), "0"})
          .Record({"", "2"})
          .WriteTo(folder.File("t.dbf"));
  const test::TCliRun info = test::RunVarkeloCliInCLocale(folder, {"info", path});
  EXPECT_NE(info.Out.find("{\"name\":\"WIDE\",\"type\":\"N\",\"kind\":\"ftLargeint\",\"size\":20,"
                          "\"precision\":0,\"length\":50,\"decimals\":0,"),
            std::string::npos)
      << info.Out;
  const test::TCliRun dump = test::RunVarkeloCliInCLocale(folder, {"dump", path});
  EXPECT_EQ(dump.ExitCode, 0) << dump.Err;
  EXPECT_EQ(dump.Out,
            "{\"fields\":[{\"name\":\"WIDE\",\"type\":\"N\",\"size\":20,\"precision\":0,"
            "\"length\":50,\"decimals\":0},{\"name\":\"OK\",\"type\":\"L\",\"size\":1,"
            "\"precision\":0,\"length\":1,\"decimals\":0}]}\n"
            "{\"WIDE\":1234,\"OK\":true}\n{\"WIDE\":1234,\"OK\":false}\n"
            "{\"WIDE\":null,\"OK\":null}\n");
}

}  // namespace
}  // namespace varkelo

namespace varkelo {
namespace {

// Memos the memo file does not hold: gone with their file, or past the end
// of an empty one made for the table since. The dump stops naming the file
// unless asked for nulls, which it counts.
TEST(DumpCommand, MemosTheMemoFileDoesNotHoldStopTheDumpOrAreCountedNulls) {
  const auto table = [](const TTempFolder& folder) {
    // ID 1 points to memo 1, ID 2 has a blank reference and ID 3 points to memo 2. No memo file is
    // written with the table.
    return TDbfBuilder(0x8B)
        .LanguageId(0x57)
        .Field("ID", 'N', 2)
        .Field("NOTE", 'M', 10)
        .Record({"1", "         1"})
        .Record({"2", ""})
        .Record({"3", "         2"})
        .WriteTo(folder.File("t.dbf"));
  };
  struct Case {
    const char* what;
    bool emptyMemoFile;
    std::vector<std::string> options;
    int exitCode;
    std::string out;
    std::string err;
  };
  // With no option a missing memo is an error, as with "error". "null" empties every NOTE but
  // counts only 2 memos, because the blank reference is not a missing memo. An empty memo file
  // gets its own message.
  const Case cases[] = {
      {"missing", false, {}, 1, "", ": The memo file \"t.dbt\" is missing.\n"},
      {"missing, error asked",
       false,
       {"--missing-memo", "error"},
       1,
       "",
       ": The memo file \"t.dbt\" is missing.\n"},
      {"missing, nulls asked",
       false,
       {"--missing-memo", "null"},
       0,
       "ID,NOTE\r\n1,\r\n2,\r\n3,\r\n",
       "varkelo-cli: warning: Field \"NOTE\": 2 memos missing from the memo file were read as "
       "null.\n"},
      {"empty memo file",
       true,
       {},
       1,
       "",
       ": The memo file \"t.dbt\" ends before a memo of field \"NOTE\": the memo file is missing "
       "or was replaced by an empty one.\n"},
      {"empty memo file, nulls asked",
       true,
       {"--missing-memo", "null"},
       0,
       "ID,NOTE\r\n1,\r\n2,\r\n3,\r\n",
       "varkelo-cli: warning: Field \"NOTE\": 2 memos missing from the memo file were read as "
       "null.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string path = table(folder);
    // A memo file with a header but no memo blocks stands in for one replaced by an empty file.
    if (c.emptyMemoFile) folder.Write("t.dbt", TMemoBuilder::Dbase(1, 512).Bytes());
    std::vector<std::string> arguments = {"dump", path, "--format", "csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::TCliRun run = test::RunVarkeloCliInCLocale(folder, arguments);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    // On failure the output is not compared. The error must name the table's path before the
    // message.
    if (c.exitCode == 0) {
      EXPECT_EQ(run.Out, c.out);
      EXPECT_EQ(run.Err, c.err);
    } else {
      EXPECT_EQ(run.Err, "varkelo-cli: " + path + c.err);
    }
    // Nothing made for the table.
    EXPECT_EQ(std::filesystem::exists(folder.File("t.dbt")), c.emptyMemoFile);
  }
}

}  // namespace
}  // namespace varkelo
