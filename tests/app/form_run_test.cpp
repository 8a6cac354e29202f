// The copy run from the window against the test PostgreSQL: a whole import
// through the pages, the window's recovery after a failed run, and "Esci"
// during a run taking effect once the run has returned.
#include <QTimer>

#include "form_fixture.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo::test {
namespace {

TDbfBuilder ThreeRecords() {
  return std::move(TDbfBuilder(0x03)
                       .LanguageId(0x03)
                       .Field("NOME", 'C', 20)
                       .Field("NUM", 'N', 6)
                       .Record({"Caff\xE8", "1"})
                       .Record({"O'Brien", "2"})
                       .Record({"C:\\dati", "3"}));
}

class TFormRunTest : public TFormTest {
 protected:
  // Server page → Sorgente → file → Destinazione → name → Importazione.
  void PrepareImport(const std::string& table, bool create) {
    FForm->BitBtn1->click();
    ChooseFile(WriteTable("tre.dbf", ThreeRecords()));
    FForm->BitBtn3->click();
    FForm->Edit1->setText(QString::fromStdString(table));
    FForm->CheckBox2->setChecked(create);
    FForm->BitBtn5->click();
    ASSERT_EQ(FForm->PageControl1->currentWidget(), FForm->TabSheet4);
    FDialogs.Take();
  }
};

TEST_F(TFormRunTest, ImportsEveryRecordThroughThePages) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_e2e");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  PrepareImport("app_e2e", true);
  form.BitBtn7->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkInformation, "Import", "Import terminato."}}));
  const std::vector<TRow> rows = QueryRows(server, "select nome, num from app_e2e order by idkey");
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0][0], "Caffè");
  EXPECT_EQ(rows[1][0], "O'Brien");
  EXPECT_EQ(rows[2][1], "3");
  EXPECT_EQ(form.StatusText(), "Completato");
  EXPECT_EQ(form.ProgressBar1->value(), 3);
  EXPECT_TRUE(form.Memo1->toPlainText().startsWith("insert into app_e2e ( "));
  EXPECT_EQ(Lines(form.Memo3).back(), "Import terminato.");
  EXPECT_TRUE(form.PageControl1->isEnabled());
  EXPECT_FALSE(form.BitBtn7->isEnabled());
  EXPECT_FALSE(form.BitBtn6->isEnabled());
  EXPECT_FALSE(form.BitBtn3->isEnabled());
  EXPECT_TRUE(form.BitBtn9->isEnabled());
  // Until a file is opened again Destinazione sends the user back.
  form.PageControl1->setCurrentWidget(form.TabSheet3);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
}

TEST_F(TFormRunTest, AFailedRunLeavesTheWindowUsableAndTheProgressText) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server,
            "drop table if exists app_fail;"
            "create table app_fail (idkey serial primary key, nome varchar(20), num int "
            "check (num < 3))");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  PrepareImport("app_fail", false);
  form.BitBtn7->click();
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Caption, kApplicationTitle);
  EXPECT_EQ(QueryRows(server, "select count(*) from app_fail"), (std::vector<TRow>{{"2"}}));
  EXPECT_EQ(form.StatusText(), "Importati 2 su 3");
  EXPECT_TRUE(form.PageControl1->isEnabled());
  EXPECT_FALSE(form.BitBtn7->isEnabled());
  EXPECT_TRUE(form.BitBtn9->isEnabled());
  EXPECT_FALSE(form.Session().Source().ControlsDisabled());
  EXPECT_NE(Lines(form.Memo3).back(), "Import terminato.");
}

TEST_F(TFormRunTest, EsciOrTheCloseBoxDuringARunEndTheApplicationAfterTheRun) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_quit");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  form.show();
  PrepareImport("app_quit", true);
  QTimer::singleShot(0, &form, [&form] {
    form.MenuItem4->trigger();
    EXPECT_FALSE(form.close()) << "the close box waits for the run as well";
    EXPECT_TRUE(form.isVisible()) << "the window must stay while the run is inside it";
  });
  form.BitBtn7->click();
  EXPECT_EQ(QueryRows(server, "select count(*) from app_quit"), (std::vector<TRow>{{"3"}}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace varkelo::test
