// The table's record filter: a dBase expression compiled once and evaluated
// on every fetched record, with the filter options for letter case and
// patterns, on real tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

class TableFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bianchi is the deleted record; Roma's blank QTY compares as 0 in the cases below.
    FPath = TDbfBuilder(0x03)
                .LanguageId(0x57)
                .Field("NAME", 'C', 10)
                .Field("QTY", 'N', 5)
                .Record({"Rossi", "5"})
                .Record({"rosa", "12"})
                .Record({"Bianchi", "40"}, true)
                .Record({"Verdi", "40"})
                .Record({"Roma", ""})
                .WriteTo(FFolder.Path() / "t.dbf");
    FTable.SetTableName(FPath);
    // Each test opens the table itself after choosing filter text and options.
    FTable.SetReadOnly(true);
  }

  // Walks from the first visible record, so the list shows what the filter and the deleted-record
  // setting let through.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (FTable.First(); !FTable.Eof(); FTable.Next())
      names.push_back(FTable.FieldByName("NAME").AsString());
    return names;
  }

  using TNames = std::vector<std::string>;

  TTempFolder FFolder;
  std::string FPath;
  TDbfTable FTable;
};

TEST_F(TableFilter, KeepsTheRecordsForWhichTheExpressionHolds) {
  const struct {
    const char* Filter;
    TFilterOptions Options;
    TNames Names;
  } cases[] = {
      {"QTY > 10", {}, {"rosa", "Verdi"}},
      {"QTY >= 5 AND QTY < 40", {}, {"Rossi", "rosa"}},
      {"QTY = 0", {}, {"Roma"}},
      {"NAME = 'Verdi'", {}, {"Verdi"}},
      {"NAME = 'Ro*'", {}, {"Rossi", "Roma"}},
      {"NAME = 'Ro*'", {foCaseInsensitive}, {"Rossi", "rosa", "Roma"}},
      {"NAME = '*s*'", {}, {"Rossi", "rosa"}},
      {"NAME = 'Ro*'", {foNoPartialCompare}, {}},
      {"NAME = 'ROSSI'", {foCaseInsensitive, foNoPartialCompare}, {"Rossi"}},
      {"NOT NAME = 'R*'", {}, {"rosa", "Verdi"}},
  };
  // Each case closes the table and changes options and text while closed, so the text is compiled
  // at the next Open; 'Ro*' matches Rossi and Roma, also rosa when case is ignored, and nothing
  // under foNoPartialCompare.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    FTable.Close();
    FTable.SetFilterOptions(c.Options);
    FTable.SetFilterText(c.Filter);
    FTable.SetFiltered(true);
    FTable.Open();
    EXPECT_EQ(Names(), c.Names);
    EXPECT_EQ(FTable.Filter(), c.Filter);
  }
}

TEST_F(TableFilter, ATextThatDoesNotCompileAtOpenIsDropped) {
  // Each text fails to compile (incomplete, unknown field, or not a condition); Open drops it
  // silently, Filter() reads empty and the four undeleted records all show.
  for (const char* text : {"QTY >", "NOPE = 1", "NAME", "QTY + 1"}) {
    SCOPED_TRACE(text);
    FTable.Close();
    FTable.SetFilterText(text);
    FTable.SetFiltered(true);
    FTable.Open();
    EXPECT_EQ(FTable.Filter(), "");
    EXPECT_EQ(Names(), (TNames{"Rossi", "rosa", "Verdi", "Roma"}));
  }
}

TEST_F(TableFilter, SettingTheFilterOnAnOpenTableCompilesAndRefreshes) {
  FTable.Open();
  FTable.SetFiltered(true);
  // On an open table the new filter applies at once and moves the current record to the first
  // match.
  FTable.SetFilterText("QTY = 40");
  EXPECT_EQ(FTable.FieldByName("NAME").AsString(), "Verdi");
  EXPECT_EQ(Names(), (TNames{"Verdi"}));
  // A type mismatch throws EDbfError and a syntax error EParserException; both leave the earlier
  // filter in place.
  EXPECT_THROW(FTable.SetFilterText("QTY = 'x'"), EDbfError);
  EXPECT_THROW(FTable.SetFilterText("(QTY = 1"), EParserException);
  EXPECT_EQ(FTable.Filter(), "QTY = 40");
  FTable.SetFilterOptions({foNoPartialCompare});
  FTable.SetFilterText("NAME = 'R*'");
  EXPECT_EQ(Names(), TNames{});
  // Changing the options refreshes the view too: with them cleared, 'R*' matches Rossi and Roma.
  FTable.SetFilterOptions({});
  EXPECT_EQ(Names(), (TNames{"Rossi", "Roma"}));
  FTable.SetFiltered(false);
  EXPECT_EQ(Names().size(), 4u);
  // An empty filter text lets every record through even with filtering switched on.
  FTable.SetFilterText("");
  FTable.SetFiltered(true);
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(TableFilter, TheFilterSeesDeletedRecordsOnlyWhenShown) {
  // With deleted records shown, the filter also tests Bianchi, which matches QTY = 40.
  FTable.SetShowDeleted(true);
  FTable.SetFilterText("QTY = 40");
  FTable.SetFiltered(true);
  FTable.Open();
  EXPECT_EQ(Names(), (TNames{"Bianchi", "Verdi"}));
}

// Text fields reach the filter translated into the ANSI code page; a table
// whose code page has no converter here hands them over as they are stored.
TEST(TableFilterCodePage, TextOfACodePageWithoutAConverterIsComparedAsStored) {
  TTempFolder folder;
  TDbfTable table;
  table.SetTableName(TDbfBuilder(0x03)
                         .LanguageId(0x8E)  // Bulgarian 868
                         .Field("NAME", 'C', 10)
                         .Record({"Rossi"})
                         .Record({"\xC0\xE1"})
                         .Record({"Verdi"})
                         .WriteTo(folder.Path() / "bg.dbf"));
  table.SetReadOnly(true);
  // The second filter's bytes reach the comparison untranslated and match the stored bytes of the
  // second record.
  for (const auto& [filter, expected] :
       {std::pair{"NAME = 'Verdi'", "Verdi"}, std::pair{"NAME = '\xC0*'", "\xC0\xE1"}}) {
    SCOPED_TRACE(filter);
    table.Close();
    table.SetFilterText(filter);
    table.SetFiltered(true);
    table.Open();
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next())
      names.push_back(table.FieldByName("NAME").AsString());
    EXPECT_EQ(names, std::vector<std::string>{expected});
  }
}

}  // namespace
}  // namespace varkelo
