// A record written as a row of COPY text is the row of the values the run's
// value rule reads through the fields, escaped field by field: over tables
// of every field kind with awkward values, in the wizard's text forms and
// typed, under two regional settings, and with a code page that lacks some
// of the table's bytes, where both refuse the same field.
#include "transfer/values/copy_row.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "dbf/dbf_table.h"
#include "sql/core/copy_text.h"
#include "sql/core/sql_literal.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TTempFolder;

// The row as the run built it value by value before rows were written whole.
std::optional<TValueFailure> ReferenceRow(const TDataSet& source, bool typed, TTableText& tableText,
                                          std::string& row) {
  row.clear();
  std::string text;
  for (int i = 0; i < source.FieldCount(); ++i) {
    const TFieldValue value = ReadFieldValue(source.Fields()[i], typed, tableText, text);
    if (value.Problem != vpNone) return TValueFailure{value.Problem, static_cast<std::size_t>(i)};
    if (i > 0) row += '\t';
    if (value.Absent)
      row += kCopyNull;
    else if (!AppendCopyField(row, value.Binary ? HexBytesText(text) : text))
      return TValueFailure{vpZeroByte, static_cast<std::size_t>(i)};
  }
  row += '\n';
  return std::nullopt;
}

std::string Pick(std::mt19937& random, const std::vector<std::string>& values) {
  return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

const std::vector<std::string> kTexts = {"",
                                         "plain",
                                         "tab\there",
                                         "back\\slash",
                                         "line\r\nbreak",
                                         "caff\xE8 Forl\xEC",
                                         "\x80uro \xA4",
                                         std::string("zero\0after", 10),
                                         "   lead and trail   ",
                                         "longer than eight bytes, all plain"};
const std::vector<std::string> kNumbers = {"",          "0",   "-0",    "42",        "-12.50",
                                           "0.001",     "+7",  "*****", "1e3",       "007",
                                           "  3.14159", "-.5", "abc",   "123456789", "99999.99999"};
const std::vector<std::string> kDates = {"",         "20240229", "20230229", "00000000",
                                         "19991231", "2024 1 1", "00010101", "99991231"};
const std::vector<std::string> kLogicals = {" ", "T", "F", "?", "y", "N", "x"};

struct TTableCase {
  std::string Name;
  std::uint8_t Version;
  std::vector<test::TDbfField> Fields;
  // The memo file beside the table, and the block numbers a record may take.
  std::string MemoExtension;
  std::string MemoBytes;
  std::vector<std::string> MemoReferences;
};

std::vector<TTableCase> TableCases() {
  const std::string memoText = "memo\twith\\escapes\r\nand caff\xE8";
  const std::string memoBytes("\x00\xFF\x1A\\bytes", 9);
  TMemoBuilder dbase = TMemoBuilder::Dbase(4, 512);
  dbase.DbaseIv(1, memoText).DbaseIv(2, memoBytes).DbaseIv(3, "plain memo");
  TMemoBuilder fox = TMemoBuilder::FoxPro(12, 64);
  fox.Fox(8, memoText).Fox(9, memoBytes).Fox(10, "plain memo").Fox(11, "");
  return {
      {"dbase3",
       0x03,
       {{"NAME", 'C', 12},
        {"SMALL", 'N', 4},
        {"WHOLE", 'N', 9},
        {"BIG", 'N', 15},
        {"AMOUNT", 'N', 12, 2},
        {"RATIO", 'F', 14, 5},
        {"BORN", 'D', 8},
        {"OK", 'L', 1}},
       "",
       "",
       {}},
      {"dbase4",
       0x8B,
       {{"NAME", 'C', 20}, {"PRICE", 'N', 10, 3}, {"NOTE", 'M', 10}, {"PIC", 'G', 10}},
       ".dbt",
       dbase.Bytes(),
       {"", "1", "2", "3", "99"}},
      {"vfp",
       0x30,
       {{"NAME", 'C', 10, 0, 0x02},
        {"COUNT", 'I', 4},
        {"PRICE", 'Y', 8},
        {"RATE", 'B', 8},
        {"STAMP", 'T', 8},
        {"DAY", 'D', 8, 0, 0x02},
        {"FLAG", 'L', 1},
        {"NOTE", 'M', 4},
        {"DATA", 'M', 4, 0, 0x04}},
       ".fpt",
       fox.Bytes(),
       {std::string(4, '\0'), test::Le32(8), test::Le32(9), test::Le32(10), test::Le32(11)}},
  };
}

std::vector<std::string> RandomRecord(std::mt19937& random, const TTableCase& table) {
  std::vector<std::string> values;
  for (const auto& field : table.Fields) {
    switch (field.Type) {
      case 'C':
        values.push_back(Pick(random, kTexts));
        break;
      case 'N':
      case 'F':
        values.push_back(Pick(random, kNumbers));
        values.back().insert(0,
                             static_cast<std::size_t>(std::max<int>(
                                 0, field.Length - static_cast<int>(values.back().size()))),
                             ' ');
        break;
      case 'D':
        values.push_back(Pick(random, kDates));
        break;
      case 'L':
        values.push_back(Pick(random, kLogicals));
        break;
      case 'M':
      case 'G':
        values.push_back(Pick(random, table.MemoReferences));
        break;
      case 'I':
        values.push_back(test::Le32(std::uniform_int_distribution<std::uint32_t>()(random)));
        break;
      case 'Y':
        values.push_back(test::Le64(std::uniform_int_distribution<std::uint64_t>()(random)));
        break;
      case 'B':
        values.push_back(test::DoubleLe(std::uniform_real_distribution<double>(-1e9, 1e9)(random)));
        break;
      case 'T':
        values.push_back(Pick(random, {std::string(8, '\0'), test::FoxDateTime(2024, 3, 5, 13, 45),
                                       test::FoxDateTime(1, 1, 1)}));
        break;
      default:
        values.emplace_back();
        break;
    }
  }
  if (table.Version == 0x30)
    values.push_back(Pick(random, {test::NullFlags({}), test::NullFlags({0}), test::NullFlags({1}),
                                   test::NullFlags({0, 1})}));
  return values;
}

TEST(CopyRow, RowsAreTheValueRulesValuesEscaped) {
  TTempFolder folder;
  std::mt19937 random(20240305);
  int rows = 0;
  int refused = 0;
  for (const TTableCase& table : TableCases()) {
    TDbfBuilder builder(table.Version);
    builder.LanguageId(0x57);
    for (const auto& field : table.Fields) builder.Field(field);
    if (table.Version == 0x30) builder.NullFlagsField();
    for (int record = 0; record < 400; ++record) builder.Record(RandomRecord(random, table));
    const std::string path = builder.WriteTo(folder.File(table.Name + ".dbf"));
    if (!table.MemoExtension.empty())
      std::ofstream(folder.File(table.Name + table.MemoExtension), std::ios::binary)
          << table.MemoBytes;

    for (const TFormatSettings& settings : {TFormatSettings::Iso(), TFormatSettings::Italian()}) {
      for (const int codePage : {1252, 1253}) {
        for (const bool typed : {false, true}) {
          SCOPED_TRACE(table.Name + " " + settings.ShortDateFormat + " " +
                       std::to_string(codePage) + (typed ? " typed" : " plain"));
          TDbfTable source;
          source.SetTableName(path);
          source.SetReadOnly(true);
          source.SetFormatSettings(settings);
          source.Open();
          TTableText writerText(codePage);
          TTableText referenceText(codePage);
          TCopyRowWriter writer(source, typed, writerText);
          std::string expected;
          for (source.First(); !source.Eof(); source.Next()) {
            std::string row = "before\n";
            const std::optional<TValueFailure> failure = writer.AppendRow(row);
            const std::optional<TValueFailure> expectedFailure =
                ReferenceRow(source, typed, referenceText, expected);
            ASSERT_EQ(failure.has_value(), expectedFailure.has_value()) << source.RecNo();
            if (failure) {
              EXPECT_EQ(failure->Problem, expectedFailure->Problem) << source.RecNo();
              EXPECT_EQ(failure->Field, expectedFailure->Field) << source.RecNo();
              EXPECT_EQ(row, "before\n");
              ++refused;
            } else {
              EXPECT_EQ(row, "before\n" + expected) << source.RecNo();
              ++rows;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(rows, 4000);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace varkelo
