// The data-aware controls on real tables: the grid's lazy rows over a DBF
// table (deleted records hidden, text decoded from the table's code page, no
// cursor moves or events while reading, nothing read while the controls are
// off), the edit, the drop-down list and the navigator over a connection list.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/controls/db_combo_box.h"
#include "app/controls/db_edit.h"
#include "app/controls/db_grid.h"
#include "app/controls/db_navigator.h"
#include "app/recording_dialogs.h"
#include "dbf/dbf_table.h"
#include "delimited/delimited_table.h"
#include "support/dbf_builder.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"

namespace varkelo::test {
namespace {

QString Cell(TDBGrid& grid, int row, int column) {
  return grid.model()->data(grid.model()->index(row, column), Qt::DisplayRole).toString();
}

class TGridTest : public ::testing::Test {
 protected:
  void SetUp() override { Application(); }

  void OpenTable(const TDbfBuilder& builder) {
    const std::string path = builder.WriteTo(FFolder.Path() / "t.dbf");
    FTable.SetTableName(path);
    FTable.Open();
    FTable.AfterScroll = [this](TDataSet&) { ++FScrolls; };
  }

  TTempFolder FFolder;
  TDbfTable FTable;
  TDataSource FSource{&FTable};
  TRecordingDialogs FDialogs;
  int FScrolls = 0;
};

TEST_F(TGridTest, ShowsFieldsAndShownRecordsDecodedFromTheCodePage) {
  OpenTable(TDbfBuilder(0x03)
                .LanguageId(0x03)  // Windows ANSI 1252
                .Field("NOME", 'C', 10)
                .Field("NUM", 'N', 4)
                .Record({"Caff\xE8", "1"})
                .Record({"via", "2"}, true)
                .Record({"Citt\xE0", "3"}));
  TDBGrid grid(FDialogs);
  grid.SetDataSource(&FSource);
  ASSERT_EQ(grid.model()->columnCount(), 2);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "NOME");
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NUM");
  ASSERT_EQ(grid.model()->rowCount(), 2);
  EXPECT_EQ(Cell(grid, 0, 0), QString::fromUtf8("Caffè"));
  EXPECT_EQ(Cell(grid, 1, 0), QString::fromUtf8("Città"));
  EXPECT_EQ(Cell(grid, 1, 1), "3");
  EXPECT_EQ(FScrolls, 0) << "reading rows must not move the dataset";
  EXPECT_EQ(FTable.RecNo(), 1);
  EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable)
      << "a table that can be modified is edited in place";
}

TEST_F(TGridTest, ATableWhoseRecordsAreAllDeletedShowsNoRows) {
  OpenTable(TDbfBuilder(0x03).Field("A", 'C', 3).Record({"x"}, true).Record({"y"}, true));
  TDBGrid grid(FDialogs);
  grid.SetDataSource(&FSource);
  EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST_F(TGridTest, ChoosingARowMovesTheDatasetAndTheCurrentRowFollowsTheDataset) {
  OpenTable(TDbfBuilder(0x03).Field("A", 'C', 3).Record({"a"}).Record({"b"}).Record({"c"}));
  TDBGrid grid(FDialogs);
  grid.SetDataSource(&FSource);
  grid.setCurrentIndex(grid.model()->index(2, 0));
  EXPECT_EQ(FTable.FieldByName("A").AsString(), "c");
  EXPECT_EQ(FScrolls, 1);
  FTable.First();
  EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(TGridTest, WhileControlsAreOffOnlyRowsShownBeforeAreServed) {
  TDbfBuilder builder(0x03);
  builder.Field("A", 'C', 3);
  constexpr int kRecords = 200;  // more than the columns' sizing reads
  for (int i = 1; i <= kRecords; ++i) builder.Record({std::to_string(i)});
  OpenTable(builder);
  TDBGrid grid(FDialogs);
  grid.SetDataSource(&FSource);
  EXPECT_EQ(Cell(grid, 0, 0), "1");
  FTable.DisableControls();
  FTable.Next();
  EXPECT_EQ(Cell(grid, 0, 0), "1");
  EXPECT_EQ(Cell(grid, kRecords - 1, 0), "") << "an unread row must not be read from the table now";
  EXPECT_EQ(FTable.FieldByName("A").AsString(), "2");
  FTable.EnableControls();
  EXPECT_EQ(Cell(grid, kRecords - 1, 0), "200");
  EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(TGridTest, ALargeTableIsReadByBlocksAndShownThroughAMovingWindow) {
  TDbfBuilder builder(0x03);
  builder.Field("N", 'N', 6);
  constexpr int kRecords = 70000;
  constexpr int kWindow = 20000;
  for (int i = 1; i <= kRecords; ++i) builder.Record({std::to_string(i)}, i == 69000);
  OpenTable(builder);
  TDBGrid grid(FDialogs);
  TDataGridModel& model = grid.GridModel();
  model.SetWindowRows(kWindow);
  grid.SetDataSource(&FSource);
  EXPECT_EQ(model.TableRows(), kRecords) << "blocks not read yet count in full";
  EXPECT_EQ(model.rowCount(), kWindow);
  grid.resize(300, 400);
  grid.show();

  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(FTable.FieldByName("N").AsString(), "70000") << "the jump moves the table along";
  EXPECT_EQ(FScrolls, 1);
  EXPECT_EQ(model.WindowFirst(), kRecords - kWindow);
  EXPECT_EQ(grid.currentIndex().row(), kWindow - 1);

  // The deleted record, once its block is read, drops out of the rows.
  const int before = static_cast<int>(68999 - model.WindowFirst());
  EXPECT_EQ(Cell(grid, before - 1, 0), "68999");
  EXPECT_EQ(Cell(grid, before, 0), "69001");
  QCoreApplication::processEvents();
  EXPECT_EQ(model.TableRows(), kRecords - 1);
  EXPECT_EQ(Cell(grid, grid.currentIndex().row(), 0), "70000");

  // Scrolling to the top of the window moves it back.
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(model.WindowFirst(), 0);
  EXPECT_EQ(FTable.FieldByName("N").AsString(), "1");
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  EXPECT_EQ(model.WindowFirst(), kWindow / 2);
  EXPECT_EQ(Cell(grid, 0, 0), QString::number(kWindow / 2 + 1));
  EXPECT_EQ(FScrolls, 2) << "scrolling alone does not move the table";
}

class TProfileControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    FPath = FFolder.Write("servers.csv", ServersFile({"uno,h1,5432,u1,segreto,db1,postgresql",
                                                      "due,h2,1433,u2,pw,db2,strano"}));
    FList.SetName("dbsrv");
    FList.SetFileName(FPath);
    FList.SetDelimiter(',');
    FList.SetFirstLineAsSchema(true);
    FList.Open();
  }

  TTempFolder FFolder;
  std::string FPath;
  TDelimitedTable FList;
  TDataSource FSource{&FList};
  TRecordingDialogs FDialogs;
};

TEST_F(TProfileControlsTest, EditShowsTypesAndStoresItsFieldWithinTheFieldSize) {
  TDBEdit edit(FDialogs);
  edit.SetDataSource(&FSource);
  edit.SetDataField("host");
  EXPECT_EQ(edit.text(), "h1");
  EXPECT_EQ(edit.maxLength(), FList.FieldByName("host").Size());
  EXPECT_FALSE(edit.isReadOnly());
  edit.selectAll();
  QTest::keyClicks(&edit, "hx");
  EXPECT_EQ(FList.State(), dsEdit);
  FList.Post();
  EXPECT_EQ(FList.FieldByName("host").AsString(), "hx");
  // Typing stops at the field's size in bytes: an accented letter takes two.
  const int size = FList.FieldByName("host").Size();
  edit.setText(QString(size - 1, 'a'));
  edit.end(false);
  edit.insert(QString::fromUtf8("è"));
  QTest::keyClicks(&edit, "a");
  EXPECT_EQ(edit.text(), QString(size - 1, 'a') + "a");
  FList.Next();
  EXPECT_EQ(edit.text(), "h2");
}

TEST_F(TProfileControlsTest, EditOfAMissingColumnOrWithoutSourceShowsAndKeepsNothing) {
  TDBEdit missing(FDialogs);
  missing.SetDataSource(&FSource);
  missing.SetDataField("schema");
  TDBEdit unbound(FDialogs);
  for (TDBEdit* edit : {&missing, &unbound}) {
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->isReadOnly());
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "");
  }
  EXPECT_EQ(FList.State(), dsBrowse);
}

TEST_F(TProfileControlsTest, ComboShowsKnownKindsAndWritesTheChosenOne) {
  TDBComboBox combo(FDialogs, {"postgresql-8", "mssql", "postgresql", "postgresql-7"});
  combo.SetDataSource(&FSource);
  combo.SetDataField("dbtype");
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(0), "mssql");
  EXPECT_EQ(combo.itemText(3), "postgresql-8");
  EXPECT_FALSE(combo.isEditable());
  EXPECT_EQ(combo.currentText(), "postgresql");
  FList.Next();
  EXPECT_EQ(combo.currentIndex(), -1) << "a kind not in the list shows blank";
  emit combo.activated(0);
  EXPECT_EQ(FList.State(), dsEdit);
  EXPECT_EQ(FList.FieldByName("dbtype").AsString(), "mssql");
}

TEST_F(TProfileControlsTest, NavigatorButtonsFollowTheStateAndDeleteAsksFirst) {
  TDBNavigator navigator(FDialogs);
  navigator.SetDataSource(&FSource);
  const auto enabled = [&](TNavigateBtn button) { return navigator.Button(button)->isEnabled(); };
  EXPECT_FALSE(enabled(nbFirst));
  EXPECT_FALSE(enabled(nbPrior));
  EXPECT_TRUE(enabled(nbNext));
  EXPECT_TRUE(enabled(nbInsert));
  EXPECT_TRUE(enabled(nbDelete));
  EXPECT_FALSE(enabled(nbPost));
  navigator.Button(nbLast)->click();
  EXPECT_TRUE(enabled(nbFirst));
  EXPECT_FALSE(enabled(nbNext));
  navigator.Button(nbInsert)->click();
  EXPECT_TRUE(enabled(nbPost));
  EXPECT_TRUE(enabled(nbCancel));
  EXPECT_FALSE(enabled(nbDelete));
  navigator.Button(nbCancel)->click();
  FDialogs.ConfirmAnswer = false;
  navigator.Button(nbDelete)->click();
  EXPECT_EQ(FList.RecordCount(), 2);
  FDialogs.ConfirmAnswer = true;
  navigator.Button(nbDelete)->click();
  EXPECT_EQ(FList.RecordCount(), 1);
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkConfirm, kApplicationTitle, kDeleteRecordQuestion},
                                        {dkConfirm, kApplicationTitle, kDeleteRecordQuestion}}));
}

TEST_F(TProfileControlsTest, ProfileGridHasOneColumnAndShowsTheInsertedProfile) {
  TDBGrid grid(FDialogs);
  grid.SetColumns({{"descr", "Connessione"}});
  grid.SetDataSource(&FSource);
  ASSERT_EQ(grid.model()->columnCount(), 1);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Connessione");
  EXPECT_EQ(Cell(grid, 1, 0), "due");
  FList.Append();
  FList.FieldByName("descr").SetAsString("tre");
  ASSERT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(Cell(grid, 2, 0), "tre");
  EXPECT_EQ(grid.currentIndex().row(), 2);
  FList.Post();
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(Cell(grid, 2, 0), "tre");
}

}  // namespace
}  // namespace varkelo::test
