// Editing a DBF table in place through the data grid: cells, appends and
// deletes reach the file (read back through a fresh table), refused values and
// records another user holds are reported and leave the file as it was, and a
// table that cannot be modified (its production .mdx or structural .cdx would
// go stale) keeps a read-only grid.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "app/controls/db_grid.h"
#include "app/recording_dialogs.h"
#include "dbf/dbf_table.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo::test {
namespace {

// Every shown record of the file, fields joined by '|', read by a table of its own.
std::vector<std::string> FileRecords(const std::string& path) {
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
  std::vector<std::string> records;
  for (table.First(); !table.Eof(); table.Next()) {
    std::string record;
    for (int i = 0; i < table.FieldCount(); ++i)
      record += (i > 0 ? "|" : "") + table.Fields()[i].AsString();
    records.push_back(record);
  }
  return records;
}

class TGridEditingTest : public ::testing::Test {
 protected:
  // Windows ANSI 1252; the second record is flagged deleted, so grid row 1 is record 3.
  void OpenTable(const TDbfBuilder* builder = nullptr) {
    const TDbfBuilder plain = TDbfBuilder(0x03)
                                  .LanguageId(0x03)
                                  .Field("NOME", 'C', 10)
                                  .Field("NUM", 'N', 4)
                                  .Record({"Caff\xE8", "1"})
                                  .Record({"via", "2"}, true)
                                  .Record({"Citt\xE0", "3"});
    FPath = (builder ? *builder : plain).WriteTo(FFolder.File("t.dbf"));
    FTable.SetName("sdfdataset1");
    FTable.SetTableName(FPath);
    FTable.Open();
    FGrid.SetDataSource(&FSource);
    FGrid.resize(400, 300);
    FGrid.show();
  }

  // Types into the cell's editor and ends with the key (Return, Tab or Escape).
  void Type(int row, int column, const QString& text, Qt::Key end) {
    const QModelIndex index = FGrid.model()->index(row, column);
    FGrid.setCurrentIndex(index);
    // Tab has already opened the next cell's editor.
    if (FGrid.indexWidget(index) == nullptr) FGrid.edit(index);
    auto* editor = qobject_cast<QLineEdit*>(FGrid.indexWidget(index));
    ASSERT_NE(editor, nullptr) << "no editor at " << row << "," << column;
    editor->setText(text);
    QTest::keyClick(editor, end);
    // The editor commits, then the error report, each once back in the event loop.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::string Cell(int row, int column) {
    return FGrid.model()->data(FGrid.model()->index(row, column)).toString().toStdString();
  }

  // Before the grid: widgets need the application.
  QApplication& FApplication = Application();
  TTempFolder FFolder;
  std::string FPath;
  TDbfTable FTable;
  TDataSource FSource{&FTable};
  TRecordingDialogs FDialogs;
  TDBGrid FGrid{FDialogs};
};

TEST_F(TGridEditingTest, EditedCellsArePostedOnEnterOrWhenTheRowIsLeftAndEscapeCancels) {
  OpenTable();
  Type(1, 0, QString::fromUtf8("Perché"), Qt::Key_Return);
  EXPECT_EQ(FTable.State(), dsBrowse);
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Caff\xE8|1", "Perch\xE9|3"}));

  // Two cells of one row, posted together when Tab leaves the row.
  Type(0, 0, "Uno", Qt::Key_Tab);
  EXPECT_EQ(FTable.State(), dsEdit);
  EXPECT_EQ(Cell(0, 0), "Uno") << "the row shows the values being edited";
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Caff\xE8|1", "Perch\xE9|3"}));
  Type(0, 1, "42", Qt::Key_Tab);
  EXPECT_EQ(FTable.State(), dsBrowse);
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Uno|42", "Perch\xE9|3"}));

  Type(1, 0, "Altro", Qt::Key_Tab);
  Type(1, 1, "7", Qt::Key_Escape);
  EXPECT_EQ(FTable.State(), dsBrowse);
  EXPECT_EQ(Cell(1, 0), "Perch\xC3\xA9");
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Uno|42", "Perch\xE9|3"}));
  EXPECT_TRUE(FDialogs.Take().empty());
}

TEST_F(TGridEditingTest, RefusedValuesAreReportedAndLeaveTheFileUnchanged) {
  OpenTable();
  const std::string before = TTempFolder::Read(FPath);
  struct Case {
    int Column;
    const char* Typed;
    std::string Error;
  };
  const Case cases[] = {
      {0, "\xCE\xA9mega",
       "Text \"\xCE\xA9mega\" cannot be stored in table t.dbf: code page 1252 has no form for "
       "some of its characters."},
      {0, "Lunghissimo",
       "Text \"Lunghissimo\" does not fit field NOME: it holds at most 10 "
       "characters."},
      {1, "dodici", "\"dodici\" is an invalid integer"},
  };
  for (const Case& c : cases) {
    Type(1, c.Column, QString::fromUtf8(c.Typed), Qt::Key_Return);
    EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{{dkError, kApplicationTitle, c.Error}}))
        << c.Typed;
    EXPECT_EQ(FTable.State(), dsBrowse) << c.Typed;
    EXPECT_EQ(Cell(1, 0), "Citt\xC3\xA0") << c.Typed;
  }

  // A record another user edits stays locked to the grid.
  TDbfTable other;
  other.SetTableName(FPath);
  other.Open();
  other.Last();
  other.Edit();
  Type(1, 0, "Mio", Qt::Key_Return);
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkError, kApplicationTitle, "Record locked."}}));
  EXPECT_EQ(FTable.State(), dsBrowse);
  other.Cancel();
  EXPECT_EQ(TTempFolder::Read(FPath), before);
}

TEST_F(TGridEditingTest, InsertAppendsARecordAndControlDeleteDeletesAfterConfirmation) {
  OpenTable();
  QTest::keyClick(&FGrid, Qt::Key_Insert);
  ASSERT_EQ(FTable.State(), dsInsert);
  ASSERT_EQ(FGrid.model()->rowCount(), 3);
  Type(2, 0, "Nuovo", Qt::Key_Return);
  EXPECT_EQ(FTable.State(), dsBrowse);
  EXPECT_EQ(FGrid.model()->rowCount(), 3);
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Caff\xE8|1", "Citt\xE0|3", "Nuovo|"}));

  FGrid.setCurrentIndex(FGrid.model()->index(0, 0));
  FDialogs.ConfirmAnswer = false;
  QTest::keyClick(&FGrid, Qt::Key_Delete, Qt::ControlModifier);
  FDialogs.ConfirmAnswer = true;
  QTest::keyClick(&FGrid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkConfirm, kApplicationTitle, "Eliminare il record?"},
                                        {dkConfirm, kApplicationTitle, "Eliminare il record?"}}));
  EXPECT_EQ(FGrid.model()->rowCount(), 2);
  EXPECT_EQ(FileRecords(FPath), (std::vector<std::string>{"Citt\xE0|3", "Nuovo|"}));
}

TEST_F(TGridEditingTest, ATableThatCannotBeModifiedOrWhoseControlsAreOffKeepsAReadOnlyGrid) {
  // A production .mdx in a sort order this program has no table for, and a
  // FoxPro table's structural .cdx.
  const struct {
    TDbfBuilder Table;
    const char* Index;
    std::string IndexBytes;
  } cases[] = {
      {TDbfBuilder(0x03).LanguageId(0x1B).ProductionIndex(1).Field("NAME", 'C', 8).Record({"A"}),
       "t.mdx", test::TMdxBuilder().LanguageId(0x1B).Tag({"NAME", "NAME"}).Build()},
      {TDbfBuilder(0x30).LanguageId(0x03).ProductionIndex(1).Field("NAME", 'C', 8).Record({"A"}),
       "t.cdx", TCdxBuilder().Tag(TCdxTag("NAME", "NAME").WithKeys({{"A", 1}})).Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    FTable.Close();
    const std::string index = FFolder.Write(c.Index, c.IndexBytes);
    OpenTable(&c.Table);
    const std::string before = TTempFolder::Read(FPath);
    EXPECT_FALSE(FGrid.model()->flags(FGrid.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(FGrid.model()->setData(FGrid.model()->index(0, 0), "B", Qt::EditRole));
    FGrid.setCurrentIndex(FGrid.model()->index(0, 0));
    QTest::keyClick(&FGrid, Qt::Key_Insert);
    QTest::keyClick(&FGrid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(FTable.State(), dsBrowse);
    EXPECT_TRUE(FDialogs.Take().empty());
    EXPECT_EQ(TTempFolder::Read(FPath), before);
    EXPECT_EQ(TTempFolder::Read(index), c.IndexBytes);
    std::filesystem::remove(index);
  }

  TDbfTable plain;
  TDataSource source{&plain};
  plain.SetTableName(
      TDbfBuilder(0x03).Field("A", 'C', 3).Record({"a"}).WriteTo(FFolder.File("plain.dbf")));
  plain.Open();
  TDBGrid grid(FDialogs);
  grid.SetDataSource(&source);
  ASSERT_TRUE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
  plain.DisableControls();
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, 0), "b", Qt::EditRole));
  plain.EnableControls();
  EXPECT_EQ(plain.State(), dsBrowse);
}

}  // namespace
}  // namespace varkelo::test
