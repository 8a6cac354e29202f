// The expression compiler over a real table file: grouping, arithmetic,
// STR and the other functions, string modes and comparisons, partial
// matching, and every message a text that does not compile gives.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/core/dbf_common.h"
#include "dbf/expr/dbf_parser.h"
#include "dbf/expr/expr_support.h"
#include "dbf/file/dbf_file.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

// NAME C(8), FIRST C(6), D date, QTY N(5) (integer), BIG N(12) (large
// integer), AMT N(8,2) (float), OK L.
class Expression : public ::testing::Test {
 protected:
  // Builds a three-record table in the temporary folder and opens it read-only. Record 1 holds
  // ordinary values, record 2 leaves every field blank, and record 3 holds a negative QTY, a false
  // OK and a high byte in NAME, so each case can pick the record that shows what it checks.
  void SetUp() override {
    TDbfBuilder builder(0x03);
    builder.LanguageId(0x57)
        .Field("NAME", 'C', 8)
        .Field("FIRST", 'C', 6)
        .Field("D", 'D', 8)
        .Field("QTY", 'N', 5)
        .Field("BIG", 'N', 12)
        .Field("AMT", 'N', 8, 2)
        .Field("OK", 'L', 1)
        .Record({"Rossi", "Anna", "20240229", "   42", "  9876543210", "   -1.50", "T"})
        .Record({"", "", "", "", "", "", ""})
        .Record({"Caff\xe8", "b", "19991231", "-7", "1", "3", "F"});
    FFile.SetFileName(builder.WriteTo(FFolder.Path() / "t.dbf"));
    FFile.SetMode(pfReadOnly);
    FFile.Open();
    // RecordSize is asked only once the file is open, and ReadRecord writes a whole record into
    // FRecord.data(), so the vector must have this length before any Eval.
    FRecord.resize(static_cast<std::size_t>(FFile.RecordSize()));
  }

  // The value of the expression on record n, as text: numbers in their
  // shortest form, booleans as true/false, texts as they are.
  std::string Eval(TDbfParser& parser, const std::string& text, int recNo = 1) {
    // Parsing comes first because it fixes the result type the switch reads. The record is then
    // read fresh and the compiled expression evaluated over it, so the same parser can be reused
    // for another text or record.
    parser.ParseExpression(text);
    FFile.ReadRecord(recNo, FRecord.data());
    // The returned pointer holds the raw result; numbers and booleans are read from it here, while
    // strings are taken from ResultText below.
    const char* value = parser.ExtractFromBuffer(FRecord);
    char number[64];
    switch (parser.GetResultType()) {
      case etInteger:
        return std::to_string(LoadRaw<std::int32_t>(value));
      case etLargeInt:
        return std::to_string(LoadRaw<std::int64_t>(value));
      case etFloat:
      case etDateTime: {
        // std::to_chars without a format gives the shortest text that reads back to the same
        // double, so 3.5 prints as 3.5, 151.0 as 151 and an infinite VAL result as inf. Dates
        // print as their day number, 45351 for 20240229 on record 1.
        const auto end = std::to_chars(number, number + sizeof number, LoadRaw<double>(value)).ptr;
        return std::string(number, end);
      }
      case etBoolean:
        // A boolean result is true when its first byte is not zero.
        return value[0] != 0 ? "true" : "false";
      case etString:
        return std::string(parser.ResultText());
      default:
        // Any other type prints as ?, which matches no expected value, so an unforeseen type fails
        // its case.
        return "?";
    }
  }
  // Compiles with a parser of its own, so no mode set on another parser reaches this evaluation.
  std::string Eval(const std::string& text, int recNo = 1) {
    TDbfParser parser(FFile);
    return Eval(parser, text, recNo);
  }

  // Declared before FFile, and members are destroyed in reverse order, so FFile is destroyed while
  // its folder still exists.
  TTempFolder FFolder;
  TDbfFile FFile;
  std::vector<std::uint8_t> FRecord;
};

// One evaluation: the text, the 1-based record it runs on, and the type and printed value Eval
// must give.
struct TValueCase {
  const char* Text;
  int RecNo;
  TExpressionType Type;
  const char* Value;
};

TEST_F(Expression, EvaluatesTheCasesOfTheLanguage) {
  // Integer operands keep integer results, so 7/2 gives 3 while 7.0/2 gives 3.5, and QTY+BIG
  // widens to etLargeInt. The blank fields of record 2 read as zero, false or day 0, which DTOS
  // writes as 18991230. STR right-aligns into its width and, when the digits do not fit, keeps the
  // sign and the last digits: 12345 in 3 gives 345, -107 in 3 gives -07, and -7 in 1 gives only
  // the sign. An unclosed quote is taken as the text itself.
  const TValueCase cases[] = {
      {"(2*3)+4", 1, etInteger, "10"},
      {"2*(3+4)", 1, etInteger, "14"},
      {"((10-4))-3", 1, etInteger, "3"},
      {"7/2", 1, etInteger, "3"},
      {"7.0/2", 1, etFloat, "3.5"},
      {"1.5e2+1", 1, etFloat, "151"},
      {"$ff+1", 1, etInteger, "256"},
      {"QTY*2", 1, etInteger, "84"},
      {"QTY+BIG", 1, etLargeInt, "9876543252"},
      {"AMT*2", 1, etFloat, "-3"},
      {"QTY+AMT", 1, etFloat, "40.5"},
      {"QTY > 41", 1, etBoolean, "true"},
      {"QTY = 42.0", 1, etBoolean, "true"},
      {"AMT < QTY AND OK", 1, etBoolean, "true"},
      {"NOT OK OR QTY = 0", 2, etBoolean, "true"},
      {"NOT OK", 3, etBoolean, "true"},
      {"BIG > 2147483647", 1, etBoolean, "true"},
      // Integer overflow wraps; division by zero gives 0.
      {"2147483647+1", 1, etInteger, "-2147483648"},
      {"QTY/0", 1, etInteger, "0"},
      {"1.0/0 > 1000000", 1, etBoolean, "true"},
      // STR in its forms.
      {"STR(5)", 1, etString, "5"},
      {"STR(5,3)", 1, etString, "  5"},
      {"STR(12345,3)", 1, etString, "345"},
      {"STR(QTY,3)", 3, etString, " -7"},
      {"STR(QTY,1)", 3, etString, "-"},
      {"STR(QTY-100,3)", 3, etString, "-07"},
      {"STR(QTY)", 3, etString, "-7"},
      {"STR(5,3,2)", 1, etString, "  5.00"},
      {"STR(5,0)", 1, etString, ""},
      {"STR(1.5,6,2)", 1, etString, "  1.50"},
      {"STR(AMT,8,2)", 1, etString, "   -1.50"},
      {"STR(2.5)", 1, etString, "2"},
      {"STR(BIG,5)", 1, etString, "43210"},
      // Dates and texts.
      {"DTOS(D)", 1, etString, "20240229"},
      {"DTOS(D)", 2, etString, "18991230"},
      {"NAME", 1, etString, "Rossi   "},
      {"name+FIRST", 1, etString, "Rossi   Anna  "},
      {"UPPER(name)", 3, etString, "CAFF\xc8   "},
      {"lower(NAME)+'!'", 1, etString, "rossi   !"},
      {"SUBS(NAME,1,3)", 1, etString, "Ros"},
      {"SUBSTR(NAME,4,100)", 1, etString, "si   "},
      {"SUBSTR(NAME,0,2)", 1, etString, ""},
      {"'ab'+\"cd\"", 1, etString, "abcd"},
      {"'unended", 1, etString, "'unended"},
      {"NAME = 'ROSSI   '", 1, etBoolean, "true"},
      {"NAME > 'Q'", 1, etBoolean, "true"},
      {"NAME <> FIRST", 1, etBoolean, "true"},
      {"QTY", 1, etInteger, "42"},
      {"OK", 3, etBoolean, "false"},
      {"D", 2, etDateTime, "0"},
      {"AMT", 2, etFloat, "0"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDbfParser parser(FFile);
    // Each case gets a new parser, so one case leaves no state for the next. The type is checked
    // after Eval because Eval does the parsing.
    EXPECT_EQ(Eval(parser, c.Text, c.RecNo), c.Value);
    EXPECT_EQ(parser.GetResultType(), c.Type);
  }
}

// Each case beside what dBase computes for it: * and / bind tighter than +
// and -, operators of equal precedence group from the left, a sign before an
// operand binds tightest, and NOT, AND and OR keep their own order.
TEST_F(Expression, ComputesAsDBaseDoes) {
  // Each case tells the groupings apart: 10-4-3 gives 3 from the left but 9 from the right, 8/4/2
  // gives 1 against 4, and 12/2*3 gives 18 against 2. On record 1, OK OR QTY=1 AND NOT OK is true
  // only if AND binds before OR, since (OK OR QTY=1) AND NOT OK would be false. -2147483647-1
  // reaches the lowest 32-bit value without wrapping.
  const TValueCase cases[] = {
      {"10-3-2", 1, etInteger, "5"},
      {"10-4-3", 1, etInteger, "3"},
      {"2*3+4", 1, etInteger, "10"},
      {"2+3*4", 1, etInteger, "14"},
      {"8/4/2", 1, etInteger, "1"},
      {"12/2*3", 1, etInteger, "18"},
      {"7-2*3", 1, etInteger, "1"},
      {"1.5*2-4/2", 1, etFloat, "1"},
      {"-2*3", 1, etInteger, "-6"},
      {"-5", 1, etInteger, "-5"},
      {"+5", 1, etInteger, "5"},
      {"--5", 1, etInteger, "5"},
      {"-+5", 1, etInteger, "-5"},
      {"2--3", 1, etInteger, "5"},
      {"2-(-3)", 1, etInteger, "5"},
      {"-(1+2)", 1, etInteger, "-3"},
      {"-1.5", 1, etFloat, "-1.5"},
      {"-QTY", 1, etInteger, "-42"},
      {"QTY*-5", 1, etInteger, "-210"},
      {"-AMT*2", 1, etFloat, "3"},
      {"-BIG", 1, etLargeInt, "-9876543210"},
      {"-2147483647-1", 1, etInteger, "-2147483648"},
      {"-QTY > 0", 3, etBoolean, "true"},
      {"STR(-42,6)", 1, etString, "   -42"},
      {"STR(-QTY,4)", 3, etString, "   7"},
      {"STR(-1.5,6,2)", 1, etString, " -1.50"},
      {"SUBSTR(NAME,1,2*2+1)", 1, etString, "Rossi"},
      // (NOT (QTY = 42)) AND OK: false on record 3, where NOT ((QTY = 42) AND OK) holds.
      {"NOT QTY=42 AND OK", 3, etBoolean, "false"},
      {"NOT QTY=42 AND OK", 1, etBoolean, "false"},
      {"NOT NOT OK", 1, etBoolean, "true"},
      {"OK OR QTY=1 AND NOT OK", 1, etBoolean, "true"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDbfParser parser(FFile);
    EXPECT_EQ(Eval(parser, c.Text, c.RecNo), c.Value);
    EXPECT_EQ(parser.GetResultType(), c.Type);
  }
}

// A text that must not compile, and the exact what() text of the exception it raises.
struct TErrorCase {
  const char* Text;
  const char* Message;
};

TEST_F(Expression, EvaluatesTheFoxProFunctionsOfRealKeys) {
  // TRIM and RTRIM cut trailing blanks only. PADL and PADR cut to the width when the text is
  // longer, pad with the first character of the pad text (a blank when that text is empty), and
  // give an empty text for a negative width. VAL skips leading blanks, reads the longest number it
  // can and stops at the first character that does not fit, so '2e' gives 2. Text with no digits
  // gives 0, and an exponent out of range gives inf, -inf or 0. IIF takes its type from its
  // branches.
  const TValueCase cases[] = {
      {"ALLTRIM('  a b  ')", 1, etString, "a b"},
      {"ALLTRIM(NAME)", 1, etString, "Rossi"},
      {"ALLTRIM(NAME)", 2, etString, ""},
      {"LTRIM('  ab  ')", 1, etString, "ab  "},
      {"RTRIM(NAME)+'|'", 1, etString, "Rossi|"},
      {"TRIM('  ab  ')", 1, etString, "  ab"},
      {"PADL(ALLTRIM(NAME),8)", 1, etString, "   Rossi"},
      {"PADL(STR(QTY),5,'0')", 1, etString, "00042"},
      {"PADR('ab',4,'*-')", 1, etString, "ab**"},
      {"PADR('ab',4,'')", 1, etString, "ab  "},
      {"PADL('abcdef',3)", 1, etString, "abc"},
      {"PADR(NAME,3)", 1, etString, "Ros"},
      {"PADL('x',0-1)", 1, etString, ""},
      {"LEFT(NAME,3)", 1, etString, "Ros"},
      {"LEFT(NAME,0)", 1, etString, ""},
      {"RIGHT(ALLTRIM(NAME),2)", 1, etString, "si"},
      {"RIGHT('ab',5)", 1, etString, "ab"},
      {"RIGHT('ab',0-5)", 1, etString, ""},
      {"VAL('  12.5abc')", 1, etFloat, "12.5"},
      {"VAL('-3')", 1, etFloat, "-3"},
      {"VAL('+4')", 1, etFloat, "4"},
      {"VAL('1.5E2x')", 1, etFloat, "150"},
      {"VAL('2e')", 1, etFloat, "2"},
      {"VAL('.5')", 1, etFloat, "0.5"},
      {"VAL('abc')", 1, etFloat, "0"},
      {"VAL('-')", 1, etFloat, "0"},
      {"VAL('1e999')", 1, etFloat, "inf"},
      {"VAL('-1e999')", 1, etFloat, "-inf"},
      {"VAL('1e-999')", 1, etFloat, "0"},
      {"VAL(STR(QTY))", 1, etFloat, "42"},
      {"DTOC(D,1)", 1, etString, "20240229"},
      {"TTOC(D,1)", 1, etString, "20240229000000"},
      {"IIF(OK, NAME, FIRST)", 1, etString, "Rossi   "},
      {"IIF(OK, NAME, FIRST)", 3, etString, "b     "},
      {"IIF(QTY > 40, 1, 2)", 1, etInteger, "1"},
      {"IIF(QTY > 40, 1, 2)", 3, etInteger, "2"},
      {"IIF(OK, AMT, 2.0)", 1, etFloat, "-1.5"},
      {"IIF(OK, BIG, BIG+1)", 3, etLargeInt, "2"},
      {"IIF(NOT OK, D, D)", 1, etDateTime, "45351"},
      {"IIF(OK, OK, NOT OK)", 3, etBoolean, "true"},
      {"UPPER(IIF(OK, 'a', 'b'))", 1, etString, "A"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDbfParser parser(FFile);
    EXPECT_EQ(Eval(parser, c.Text, c.RecNo), c.Value);
    EXPECT_EQ(parser.GetResultType(), c.Type);
  }
}

TEST_F(Expression, WidthsAreCappedSoADamagedKeyCannotClaimGigabytes) {
  for (const char* text : {"STR(5,2000000000)", "STR(1.5,2000000000,2)", "PADL(NAME,2000000000)",
                           "PADR(NAME,2000000000,'x')"}) {
    SCOPED_TRACE(text);
    // Each width of two billion is cut down, so the result is exactly 65535 characters long for
    // STR with and without decimals and for both pads.
    EXPECT_EQ(Eval(text).size(), 65535u);
  }
}

// Widths 1, 2 and 8 give that many bytes, and a width of 3 gives the same four bytes as no width
// at all. Compared byte by byte, the result for 0-1 orders below the result for 1.
TEST_F(Expression, BintocGivesBytesThatSortAsTheNumbers) {
  const struct {
    const char* Text;
    // A std::string rather than a const char*, because the expected bytes hold zero bytes; the
    // cases that contain them give their length so they are not cut at the first zero.
    std::string Bytes;
  } cases[] = {
      {"BINTOC(1)", std::string("\x80\x00\x00\x01", 4)},
      {"BINTOC(0-1)", "\x7f\xff\xff\xff"},
      {"BINTOC(QTY,1)", "\xaa"},
      {"BINTOC(QTY,2)", "\x80\x2a"},
      {"BINTOC(0-2,8)", "\x7f\xff\xff\xff\xff\xff\xff\xfe"},
      {"BINTOC(5,3)", std::string("\x80\x00\x00\x05", 4)},
      {"BINTOC(QTY)+NAME", std::string("\x80\x00\x00\x2aRossi   ", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Eval(c.Text), c.Bytes);
  }
}

TEST_F(Expression, DeletedReadsTheFlagOfTheRecordEvaluated) {
  TDbfParser parser(FFile);
  parser.ParseExpression("NOT DELETED() AND QTY > 0");
  EXPECT_EQ(parser.GetResultType(), etBoolean);
  FFile.ReadRecord(1, FRecord.data());
  EXPECT_EQ(parser.ExtractFromBuffer(FRecord)[0], 1);
  // The first byte of the buffer is the deletion flag. Setting it to '*' turns the same compiled
  // expression false without rereading the record, so each ExtractFromBuffer call evaluates the
  // buffer as it is at that moment.
  FRecord[0] = '*';
  EXPECT_EQ(parser.ExtractFromBuffer(FRecord)[0], 0);
  // Compiling a new text replaces the old one. The function name is accepted in lower case, and
  // DELETED() reads the '*' still in the buffer.
  parser.ParseExpression("deleted()");
  EXPECT_EQ(parser.ExtractFromBuffer(FRecord)[0], 1);
  FRecord[0] = ' ';
  EXPECT_EQ(parser.ExtractFromBuffer(FRecord)[0], 0);
}

TEST(ExpressionFoxPro, TtocWritesTheTimeOfDay) {
  TTempFolder folder;
  TDbfFile file;
  file.SetFileName(TDbfBuilder(0x30)
                       .Field("WHEN", 'T', 8)
                       .Record({test::FoxDateTime(2024, 3, 5, 13, 4, 59, 999)})
                       .WriteTo(folder.Path() / "t.dbf"));
  file.SetMode(pfReadOnly);
  file.Open();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  file.ReadRecord(1, record.data());
  TDbfParser parser(file);
  parser.ParseExpression("TTOC(WHEN,1)+DTOC(WHEN,1)");
  parser.ExtractFromBuffer(record);
  // The milliseconds of 13:04:59.999 are cut, not rounded: TTOC(WHEN,1) gives 130459 as the time
  // after its eight date digits, and DTOC(WHEN,1) adds the date alone.
  EXPECT_EQ(parser.ResultText(), "2024030513045920240305");
}

TEST_F(Expression, RefusesTextsThatDoNotCompileWithTheirMessages) {
  // Where an operator has no form for its operand types, the message names the operator as an
  // unknown field, as with NAME+5 or D = D. A number with an exponent but no point fails as an
  // integer, and so does one above the 32-bit range, while 1.5e2 compiles as a float. DELETED
  // needs its brackets.
  const TErrorCase cases[] = {
      {"(NAME", "Unequal brackets"},
      {"NAME)", "Unequal brackets"},
      {"NAME FIRST", "Missing operator between 'NAME' and 'FIRST'"},
      {"UPPER(NAME)(FIRST)", "Missing operator between )("},
      {"(NAME) FIRST", "Missing operator between ) and constant/variable"},
      {"NAME (FIRST)", "Missing operator between constant/variable and ("},
      {"SUBSTR(NAME,1)", "Function or operand has too few arguments"},
      {"UPPER(NAME,1)", "Function or operand has too many arguments"},
      {"STR(1,2,3,4,5,6,7)", "Function or operand has too many arguments"},
      {"UPPER(QTY)", "Argument type mismatch"},
      {"NAME+5", "Index based on unknown field \"+\"."},
      {"-NAME", "Index based on unknown field \"-\"."},
      {"+'a'", "Index based on unknown field \"+\"."},
      {"-D", "Index based on unknown field \"-\"."},
      {"*5", "Index based on unknown field \"*\"."},
      {"UPPER", "Index based on unknown field \"UPPERCASE\"."},
      {"NAME = 5", "Index based on unknown field \"=\"."},
      {"D = D", "Index based on unknown field \"=\"."},
      {"NAME + NOPE", "Index based on unknown field \"NOPE\"."},
      {"NAME ! FIRST", "Index based on unknown field \"!\"."},
      {"NAME == FIRST", "Index based on unknown field \"==\"."},
      {"UPPER(NOTE)", "Index based on unknown field \"NOTE\"."},
      {"1e5", "'1e5' is not a valid integer value"},
      {"3000000000", "'3000000000' is not a valid integer value"},
      {"NOSUCH(NAME)", "Index based on unknown field \"NOSUCH\"."},
      {"DELETED", "Index based on unknown field \"DELETED\"."},
      {"DTOC(D)", "Function or operand has too few arguments"},
      {"IIF(OK, 1, 'a')", "Argument type mismatch"},
      {"PADL(NAME)", "Function or operand has too few arguments"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDbfParser parser(FFile);
    try {
      parser.ParseExpression(c.Text);
      ADD_FAILURE() << "compiled";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    // A failed parse leaves no expression behind and sets the result type back to etUnknown, so
    // nothing of the rejected text can be evaluated.
    EXPECT_TRUE(parser.CurrentExpression().empty());
    EXPECT_EQ(parser.GetResultType(), etUnknown);
  }
}

// Bracket errors, unknown names and numbers that do not convert each raise their own exception
// class, so callers can catch them apart.
TEST_F(Expression, ErrorsComeAsTheirOwnClasses) {
  TDbfParser parser(FFile);
  EXPECT_THROW(parser.ParseExpression("(NAME"), EParserException);
  EXPECT_THROW(parser.ParseExpression("NOPE"), EDbfError);
  EXPECT_THROW(parser.ParseExpression("1e5"), EConvertError);
}

// A memo field exists in this table, so UPPER(NOTE) fails on the field's type rather than with the
// unknown-field message the fixture's table gives.
TEST(ExpressionFieldTypes, AFieldOfAnUnsuitableKindIsRefused) {
  TTempFolder folder;
  TDbfFile file;
  file.SetFileName(TDbfBuilder(0x83).Field("NOTE", 'M', 10).WriteTo(folder.Path() / "m.dbf"));
  file.SetMode(pfReadOnly);
  file.Open();
  TDbfParser parser(file);
  try {
    parser.ParseExpression("UPPER(NOTE)");
    ADD_FAILURE() << "compiled";
  } catch (const EDbfError& e) {
    EXPECT_STREQ(e.what(), "Field \"NOTE\" is an invalid field type to base index on.");
  }
}

TEST_F(Expression, ALoneFieldIsBoundWithoutCompiling) {
  TDbfParser parser(FFile);
  // A text that is just a field name, with blanks around it, binds the field directly:
  // IsExpression is false and the result length is the field's width, 8.
  parser.ParseExpression(" NAME ");
  EXPECT_FALSE(parser.IsExpression());
  EXPECT_EQ(parser.GetResultType(), etString);
  EXPECT_EQ(parser.GetResultLen(), 8);
  parser.SetStringFieldMode(smAnsiTrim);
  // In smAnsiTrim mode the length becomes -1, since trimming makes it vary from record to record.
  EXPECT_EQ(parser.GetResultLen(), -1);
  // Eval reparses NAME on this parser and the mode set above stays in force, so the padding blanks
  // are gone.
  EXPECT_EQ(Eval(parser, "NAME"), "Rossi");
  parser.ParseExpression("UPPER(NAME)");
  EXPECT_TRUE(parser.IsExpression());
  EXPECT_EQ(parser.GetResultLen(), -1);
  parser.ParseExpression("QTY+1");
  // QTY+1 has a fixed length of 4, the size of the 32-bit integer Eval reads for etInteger.
  EXPECT_EQ(parser.GetResultLen(), 4);
}

// The default mode and smAnsi both keep each field's padding and pass the high byte of record 3
// through unchanged. smAnsiTrim trims each field before the concatenation, so the 8- and
// 6-character fields join without blanks.
TEST_F(Expression, StringModesTranslateAndTrim) {
  TDbfParser parser(FFile);
  EXPECT_EQ(Eval(parser, "NAME+FIRST", 3), "Caff\xe8   b     ");
  parser.SetStringFieldMode(smAnsi);
  EXPECT_EQ(Eval(parser, "NAME+FIRST", 3), "Caff\xe8   b     ");
  parser.SetStringFieldMode(smAnsiTrim);
  EXPECT_EQ(Eval(parser, "NAME+FIRST", 3),
            "Caff\xe8"
            "b");
}

// Comparisons start case-insensitive, so NAME = 'rossi' holds, and without partial matching a * is
// an ordinary character. In case-sensitive mode NAME < 'a' holds because an upper-case R sorts
// below a lower-case a in byte order.
TEST_F(Expression, CaseSensitivityAndPartialMatchingChangeTheStringComparisons) {
  TDbfParser parser(FFile);
  parser.SetStringFieldMode(smAnsiTrim);
  EXPECT_EQ(Eval(parser, "NAME = 'rossi'"), "true");
  EXPECT_EQ(Eval(parser, "NAME = 'Ro*'"), "false");
  parser.SetCaseInsensitive(false);
  // Changing case sensitivity keeps the current expression text, which is the last one compiled.
  EXPECT_EQ(parser.CurrentExpression(), "NAME = 'Ro*'");
  EXPECT_EQ(Eval(parser, "NAME = 'rossi'"), "false");
  EXPECT_EQ(Eval(parser, "NAME < 'a'"), "true");

  parser.SetCaseInsensitive(true);
  parser.SetPartialMatch(true);
  // With partial matching, a * at the start, at the end or at both matches any run of characters,
  // and * alone matches everything. A text without * must match in full, so 'ross' fails against
  // Rossi.
  const struct {
    const char* Text;
    const char* Value;
  } patterns[] = {{"NAME = 'ro*'", "true"},  {"NAME = '*SSI'", "true"},  {"NAME = '*OSS*'", "true"},
                  {"NAME = '*x*'", "false"}, {"NAME = 'ross'", "false"}, {"NAME = 'rossi'", "true"},
                  {"NAME = '*'", "true"},    {"NAME = 'i*'", "false"}};
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.Text);
    EXPECT_EQ(Eval(parser, p.Text), p.Value);
  }
  // Partial matching stays on while case sensitivity returns, so only the pattern written in the
  // stored case matches.
  parser.SetCaseInsensitive(false);
  EXPECT_EQ(Eval(parser, "NAME = 'ro*'"), "false");
  EXPECT_EQ(Eval(parser, "NAME = 'Ro*'"), "true");
}

TEST_F(Expression, ConstantSubExpressionsAreFoldedAndVariablesReadEachRecord) {
  TDbfParser parser(FFile);
  parser.ParseExpression("UPPER('ab'+'c')+NAME");
  FFile.ReadRecord(1, FRecord.data());
  parser.ExtractFromBuffer(FRecord);
  // The constant part gives the same ABC on each record while NAME is read from each buffer:
  // record 2's blank NAME yields eight blanks after it.
  EXPECT_EQ(parser.ResultText(), "ABCRossi   ");
  FFile.ReadRecord(2, FRecord.data());
  parser.ExtractFromBuffer(FRecord);
  EXPECT_EQ(parser.ResultText(), "ABC        ");
}

TEST(ExpressionSupport, WholeNumberArithmeticHasDefinedResults) {
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
  // SafeDiv gives the lowest value back for the lowest value divided by -1, gives 0 for a zero
  // divisor, and truncates toward zero, so -7/2 is -3. WrapMul and WrapSub wrap modulo the width:
  // 2^62 times 4 is 2^64, which wraps to 0, and the lowest 32-bit value minus 1 becomes the
  // highest.
  EXPECT_EQ(SafeDiv(kMin32, -1), kMin32);
  EXPECT_EQ(SafeDiv(kMin64, std::int64_t{-1}), kMin64);
  EXPECT_EQ(SafeDiv(7, 0), 0);
  EXPECT_EQ(SafeDiv(-7, 2), -3);
  EXPECT_EQ(WrapMul(std::int64_t{1} << 62, std::int64_t{4}), 0);
  EXPECT_EQ(WrapSub(kMin32, 1), std::numeric_limits<std::int32_t>::max());
}

TEST(ExpressionSupport, MixedComparisonsAreExact) {
  const std::int64_t big = (std::int64_t{1} << 53) + 1;
  // 2^53+1 has no exact double and converts to 2^53, so a comparison through double would call the
  // two equal; CompareExact reports the integer greater. A NaN operand gives unordered, and the
  // highest 64-bit value, about 9.22e18, is less than 1e19.
  EXPECT_EQ(CompareExact(big, static_cast<double>(big)), std::partial_ordering::greater);
  EXPECT_EQ(CompareExact(3, 3.5), std::partial_ordering::less);
  EXPECT_EQ(CompareExact(-3, -3.5), std::partial_ordering::greater);
  EXPECT_EQ(CompareExact(1, std::numeric_limits<double>::quiet_NaN()),
            std::partial_ordering::unordered);
  EXPECT_EQ(CompareExact(std::numeric_limits<std::int64_t>::max(), 1e19),
            std::partial_ordering::less);
}

}  // namespace
}  // namespace varkelo
