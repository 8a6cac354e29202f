// `varkelo-cli eval` run as a black box: one JSON object per evaluation, texts
// in UTF-8, values in the dump's forms, and the compiler's message on a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

// Record 1 holds a non-ASCII byte in NAME, a BIG value above 2^31 and 29 February 2024. Record 2
// is flagged deleted and has BIG, AMT and BORN blank, yet eval still reads it through --recno.
std::string WriteTable(const TTempFolder& folder) {
  return TDbfBuilder(0x03)
      .LanguageId(0x57)
      .Field("NAME", 'C', 8)
      .Field("QTY", 'N', 5)
      .Field("BIG", 'N', 15)
      .Field("AMT", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Record({"Caff\xE8", "   42", "  12345678901", "   -1.50", "20240229", "T"})
      .Record({"zed", "-7", "", "", "", "F"}, true)
      .WriteTo(folder.Path() / "t.dbf");
}

// Times of day and numbers take the dump's forms (canonical_value.h): a time
// down to the millisecond, and a division that gives no number as the dump
// writes it.
std::string WriteStampTable(const TTempFolder& folder) {
  // Record 1 carries 250 milliseconds and a negative amount, so AMT/0 gives -Infinity. Record 2
  // has year 1, no milliseconds and a zero amount, so AMT/0 is 0/0 and prints as the string "NaN",
  // because JSON has no number for it.
  return TDbfBuilder(0x30)
      .Field("STAMP", 'T', 8)
      .Field("AMT", 'N', 8, 2)
      .Record({test::FoxDateTime(2024, 2, 29, 13, 5, 9, 250), "   -1.50"})
      .Record({test::FoxDateTime(1, 1, 1, 23, 59, 59), "    0.00"})
      .WriteTo(folder.Path() / "v.dbf");
}

TEST(EvalCommand, PrintsTheTypeAndTheValueOfTheExpression) {
  TTempFolder folder;
  const std::string table = WriteTable(folder);
  const std::string stamps = WriteStampTable(folder);
  // Table is a reference, since both paths are locals that outlive the loop. Without --recno,
  // record 1 is used, so QTY*2 is 84. The 5-digit QTY gives etInteger, while the 15-digit BIG
  // gives etLargeInt. A blank date evaluates to 1899-12-30 rather than failing. STR(QTY,4) pads -7
  // to "  -7". Times show milliseconds only when they are not zero.
  const struct {
    const std::string& Table;
    std::vector<std::string> Arguments;
    const char* Out;
  } cases[] = {
      {table, {"UPPER(NAME)"}, "{\"type\":\"etString\",\"value\":\"CAFF\xC3\x88   \"}\n"},
      {table, {"NAME"}, "{\"type\":\"etString\",\"value\":\"Caff\xC3\xA8   \"}\n"},
      {table, {"QTY*2"}, "{\"type\":\"etInteger\",\"value\":84}\n"},
      {table, {"BIG+1"}, "{\"type\":\"etLargeInt\",\"value\":12345678902}\n"},
      {table, {"AMT/2"}, "{\"type\":\"etFloat\",\"value\":-0.75}\n"},
      {table, {"OK AND QTY > 40"}, "{\"type\":\"etBoolean\",\"value\":true}\n"},
      {table, {"BORN"}, "{\"type\":\"etDateTime\",\"value\":\"2024-02-29\"}\n"},
      {table, {"BORN", "--recno", "2"}, "{\"type\":\"etDateTime\",\"value\":\"1899-12-30\"}\n"},
      {table, {"STR(QTY,4)", "--recno", "2"}, "{\"type\":\"etString\",\"value\":\"  -7\"}\n"},
      {stamps, {"STAMP"}, "{\"type\":\"etDateTime\",\"value\":\"2024-02-29T13:05:09.250\"}\n"},
      {stamps,
       {"STAMP", "--recno", "2"},
       "{\"type\":\"etDateTime\",\"value\":\"0001-01-01T23:59:59\"}\n"},
      {stamps, {"AMT/2"}, "{\"type\":\"etFloat\",\"value\":-0.75}\n"},
      {stamps, {"AMT/0"}, "{\"type\":\"etFloat\",\"value\":\"-Infinity\"}\n"},
      {stamps, {"AMT/0", "--recno", "2"}, "{\"type\":\"etFloat\",\"value\":\"NaN\"}\n"},
  };
  // The trace names the table path and the expression, so a failing case can be found among the
  // fourteen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Table + " " + c.Arguments.front());
    std::vector<std::string> arguments = {"eval", c.Table};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    // Every case must exit 0 and print exactly one JSON line ended by a newline.
    const test::TCliRun run = test::RunVarkeloCli(folder, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
  }
}

// Bulgarian 868 has no converter here: its text is taken as UTF-8 already,
// and what is not UTF-8 is substituted, so the output stays UTF-8.
TEST(EvalCommand, TextOfACodePageWithoutAConverterPrintsAsUtf8) {
  // Record 1 holds bytes that are already valid UTF-8. Record 2 starts with a lone byte that is
  // not valid UTF-8, so it comes out as the three-byte UTF-8 replacement character.
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x8E)
                                .Field("NAME", 'C', 6)
                                .Record({"caf\xC3\xA9"})
                                .Record({"\xC0"
                                         "bc"})
                                .WriteTo(folder.Path() / "bg.dbf");
  // Values keep the blanks that pad the field to 6 bytes. The UTF-8 "café" takes 5 bytes, leaving
  // one blank. The lone byte plus "bc" takes 3 bytes, leaving three blanks after the replacement
  // character.
  const struct {
    const char* RecNo;
    const char* Value;
  } cases[] = {{"1", "caf\xC3\xA9 "},
               {"2",
                "\xEF\xBF\xBD"
                "bc   "}};
  for (const auto& c : cases) {
    const test::TCliRun run =
        test::RunVarkeloCli(folder, {"eval", table, "NAME", "--recno", c.RecNo});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string("{\"type\":\"etString\",\"value\":\"") + c.Value + "\"}\n");
  }
}

TEST(EvalCommand, ACompileErrorPrintsTheCompilersMessageAndFails) {
  TTempFolder folder;
  const std::string table = WriteTable(folder);
  // An unbalanced bracket fails to compile: exit code 1, nothing on stdout, and the compiler's
  // bracket message on stderr.
  const test::TCliRun brackets = test::RunVarkeloCli(folder, {"eval", table, "(QTY"});
  EXPECT_EQ(brackets.ExitCode, 1);
  EXPECT_TRUE(brackets.Out.empty());
  EXPECT_NE(brackets.Err.find("Unequal brackets"), std::string::npos) << brackets.Err;
  // An unknown name in an expression gives the same unknown-field message that the filter test
  // expects.
  const test::TCliRun unknown = test::RunVarkeloCli(folder, {"eval", table, "NOPE+1"});
  EXPECT_EQ(unknown.ExitCode, 1);
  EXPECT_NE(unknown.Err.find("Index based on unknown field \"NOPE\"."), std::string::npos);
  // The table has two records, so --recno 3 is out of range even though record 2 is deleted. The
  // run fails at evaluation and not at compilation.
  const test::TCliRun missing = test::RunVarkeloCli(folder, {"eval", table, "QTY", "--recno", "3"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("record 3 does not exist"), std::string::npos) << missing.Err;
}

}  // namespace
}  // namespace varkelo
