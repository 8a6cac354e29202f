// Text typed for a table's field is stored alike by the grid and by
// `varkelo-cli update`: every kind whose text is in the table's code page (a
// character field, a fixed-length one, a memo) is converted into it, the
// other kinds keep their text form for the field to parse; and the grid shows
// what either stored as it was typed.
#include <gtest/gtest.h>

#include <string>

#include "app/controls/cell_text.h"
#include "app/controls/db_grid.h"
#include "app/recording_dialogs.h"
#include "cli/run_cli.h"
#include "data/field_def.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo::test {
namespace {

// Code page 850, whose è is 0x8A (0xE8 in 1252, C3 A8 in UTF-8).
TEST(TypedText, TheGridAndUpdateAgreeOnMemoAndFixedCharFields) {
  Application();
  TTempFolder folder;
  const std::string path = TDbfBuilder(0x83)
                               .LanguageId(0x02)
                               .Field("NAME", 'C', 10)
                               .Field("NOTE", 'M', 10)
                               .Field("QTY", 'N', 4)
                               .Record({"x", "", "1"})
                               .WriteTo(folder.File("t.dbf"));
  folder.Write("t.dbt", TMemoBuilder::Dbase(1, 512).Bytes());
  const std::string typed = "Caff\xC3\xA8";
  const TCliRun run = RunVarkeloCliInCLocale(
      folder, {"update", path, "1", "NAME=" + typed, "NOTE=" + typed, "QTY=12"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;

  TDbfTable table;
  table.SetTableName(path);
  table.Open();
  ASSERT_EQ(table.CodePage(), 850);
  const TFieldDef fixedCharDef("FIXED", ftFixedChar, 10, false);
  const TField fixedChar(table, fixedCharDef);
  const struct {
    const TField* Field;
    std::string Typed;
    // What update stored for the same typing into the table's own field.
    std::string UpdateStored;
    std::string Stored;
  } cases[] = {
      {&table.FieldByName("NAME"), typed, table.FieldByName("NAME").AsString(), "Caff\x8A"},
      {&table.FieldByName("NOTE"), typed, table.FieldByName("NOTE").AsString(), "Caff\x8A"},
      {&fixedChar, typed, table.FieldByName("NAME").AsString(), "Caff\x8A"},
      {&table.FieldByName("QTY"), "12", table.FieldByName("QTY").AsString(), "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field->FieldName());
    EXPECT_EQ(c.UpdateStored, c.Stored);
    EXPECT_EQ(CellTextForField(*c.Field, QString::fromStdString(c.Typed)), c.Stored);
  }

  TRecordingDialogs dialogs;
  TDataSource source(&table);
  TDBGrid grid(dialogs);
  grid.SetDataSource(&source);
  const auto cell = [&grid](int column) {
    return grid.model()->data(grid.model()->index(0, column)).toString().toStdString();
  };
  EXPECT_EQ(cell(0), typed);
  EXPECT_EQ(cell(1), typed);
  EXPECT_TRUE(dialogs.Take().empty());
}

}  // namespace
}  // namespace varkelo::test
