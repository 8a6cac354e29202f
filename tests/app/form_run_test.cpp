// The copy run from the window against the test PostgreSQL: a whole import
// through the pages, the window's recovery after a failed run, "Interrompi"
// and "Riprendi" after a stop and after a failure (and its refusal of a table
// that no longer matches), and "Esci" during a run asking whether to stop it.
#include <QTest>
#include <QTimer>
#include <regex>

#include "form_fixture.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo::test {
namespace {

// The stop and resume test spells its expected messages with a literal "di 20000", so those
// strings must change if this count changes.
constexpr int kManyRecords = 20000;

TDbfBuilder ThreeRecords() {
  // The first record is expected on the server as "Caffè", so it checks the conversion of the
  // file's byte through its language id. The quote and the backslash test escaping in the
  // generated INSERT. The third record's NUM of 3 is the value the check constraints in the
  // failure tests refuse.
  return std::move(TDbfBuilder(0x03)
                       .LanguageId(0x03)
                       .Field("NOME", 'C', 20)
                       .Field("NUM", 'N', 6)
                       .Record({"Caff\xE8", "1"})
                       .Record({"O'Brien", "2"})
                       .Record({"C:\\dati", "3"}));
}

// Enough records that a run is seen going by the window's refreshes.
TDbfBuilder ManyRecords() {
  // Kept as a named local so that the loop can append records before it is returned by value.
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x03).Field("NOME", 'C', 20).Field("NUM", 'N', 6);
  for (int i = 1; i <= kManyRecords; ++i)
    builder.Record({"Nome " + std::to_string(i), std::to_string(i)});
  return builder;
}

std::vector<TRow> Rows(const TPgServer& server, const std::string& table) {
  // Ordering by idkey makes a stopped-then-resumed table compare equal to a single run only if the
  // resume gives each record the same key as the single run did.
  return QueryRows(server, "select * from " + table + " order by idkey");
}

std::string Count(const TPgServer& server, const std::string& table) {
  // Returns the first cell's text. count(*) always yields one non-null row, so the dereference
  // holds for any table that exists.
  return *QueryRows(server, "select count(*) from " + table)[0][0];
}

// The k of "prima del record k" or "al record k" in a run's report.
std::int64_t ReportedRecord(const std::string& report) {
  std::smatch match;
  // The pattern matches both "del record" and "al record", while "record n. 3 del file" fails it
  // because "n." follows "record". For example, "prima del record 1201 di 20000" yields 1201. With
  // no match the result is -1, which then fails the range checks in the caller.
  if (!std::regex_search(report, match, std::regex("l? record ([0-9]+) di "))) return -1;
  return std::stoll(match[1]);
}

class TFormRunTest : public TFormTest {
 protected:
  // Server page → Sorgente → file → Destinazione → name → Importazione.
  void PrepareImport(const std::string& table, bool create) {
    // Writes tre.dbf afresh on every call, so each test imports the same three records.
    PrepareImport(table, create, WriteTable("tre.dbf", ThreeRecords()));
  }

  void PrepareImport(const std::string& table, bool create, const std::string& path) {
    FForm->BitBtn9->click();
    FForm->BitBtn1->click();
    ChooseFile(path);
    FForm->BitBtn3->click();
    FForm->Edit1->setText(QString::fromStdString(table));
    FForm->CheckBox2->setChecked(create);
    FForm->BitBtn5->click();
    // An ASSERT in a void helper only returns from the helper, so the caller carries on after a
    // failure here.
    ASSERT_EQ(FForm->PageControl1->currentWidget(), FForm->TabSheet4);
    // Drops the dialogs recorded while preparing, so that the test's next Take sees only those
    // raised by the run.
    FDialogs.Take();
  }
};

TEST_F(TFormRunTest, ImportsEveryRecordThroughThePages) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_e2e");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  PrepareImport("app_e2e", true);
  // The click returns only after the whole run, which is why the dialogs and rows can be checked
  // right after it.
  form.BitBtn7->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkInformation, "Import", "Import terminato."}}));
  const std::vector<TRow> rows = QueryRows(server, "select nome, num from app_e2e order by idkey");
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0][0], "Caffè");
  EXPECT_EQ(rows[1][0], "O'Brien");
  EXPECT_EQ(rows[2][1], "3");
  EXPECT_EQ(form.StatusText(), "Completato");
  // The bar's value counts records, so 3 here means every record of the file.
  EXPECT_EQ(form.ProgressBar1->value(), 3);
  // The last record's own INSERT, whose lines the box keeps without their
  // carriage returns.
  EXPECT_EQ(form.Memo1->toPlainText().toStdString(),
            "insert into app_e2e ( \nNOME,\nNUM\n)\nvalues ( \n'C:\\dati',\n'3'\n)");
  const std::vector<std::string> summary = Lines(form.Memo3);
  EXPECT_EQ(summary.back(), "Import terminato.");
  // rfind with position 0 works as a starts-with test, because the elapsed time at the end of the
  // line varies.
  EXPECT_EQ(
      summary[summary.size() - 2].rfind("Record copiati: 3, cancellati saltati: 0, tempo: ", 0), 0U)
      << summary[summary.size() - 2];
  EXPECT_TRUE(form.StopButton->isHidden());
  EXPECT_TRUE(form.ResumeButton->isHidden());
  EXPECT_TRUE(form.PageControl1->isEnabled());
  // After a finished run, starting again or going forward is disabled until a new source is
  // chosen, while the server page stays reachable.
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
  // The check num < 3 lets the first two records in and refuses the third.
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
  // The source page's controls must be enabled again once a run has ended in failure.
  EXPECT_FALSE(form.Session().Source().ControlsDisabled());
  EXPECT_NE(Lines(form.Memo3).back(), "Import terminato.");
}

TEST_F(TFormRunTest, InterrompiStopsBeforeTheNextRecordAndRiprendiCompletesTheTable) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_whole; drop table if exists app_stop");
  const std::string path = WriteTable("molti.dbf", ManyRecords());
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  // The window is shown and exposed so that the bar has a real laid-out width, which the 208 check
  // below depends on.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // A full import of the same file, used as the reference rows for the stopped-then-resumed table.
  PrepareImport("app_whole", true, path);
  form.BitBtn7->click();
  FDialogs.Take();
  const std::vector<TRow> whole = Rows(server, "app_whole");
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kManyRecords));

  // Stopped once the window shows a thousand records stored.
  PrepareImport("app_stop", true, path);
  bool stopShown = false;
  int barWidth = 0;
  // Value changes arrive while the click below is still running the import. The handler stops the
  // run from inside it.
  const QMetaObject::Connection watch =
      QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        // Skips values under 1000, and skips again once Stop is no longer enabled, so that the
        // stop is clicked at most once.
        if (value < 1000 || !form.StopButton->isEnabled()) return;
        stopShown = !form.StopButton->isHidden();
        barWidth = form.ProgressBar1->width();
        form.StopButton->click();
      });
  form.BitBtn7->click();
  // Disconnected before the resume, so the handler cannot stop the second run.
  QObject::disconnect(watch);
  EXPECT_TRUE(stopShown);
  EXPECT_EQ(barWidth, 208) << "the stop button takes its room from the caption";
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkInformation);
  EXPECT_EQ(shown[0].Caption, "Import");
  const std::int64_t k = ReportedRecord(shown[0].Text);
  // k is the first record not stored, so the server must hold k - 1 rows. For example, a report
  // naming record 1201 means a count of "1200".
  const std::string stored = std::to_string(k - 1);
  EXPECT_EQ(Count(server, "app_stop"), stored);
  EXPECT_GE(k - 1, 1000);
  EXPECT_LT(k - 1, kManyRecords);
  EXPECT_EQ(shown[0].Text,
            "Import interrotto su richiesta prima del record " + std::to_string(k) + " di 20000 " +
                "(record n. " + std::to_string(k) + " del file).\nSul server sono salvati " +
                stored + " record del file: tutti quelli prima del record " + std::to_string(k) +
                ".\nCon «Riprendi» l'import continua dal record " + std::to_string(k) + ".");
  EXPECT_EQ(Lines(form.Memo3).back(),
            "Con «Riprendi» l'import continua dal record " + std::to_string(k) + ".");
  EXPECT_EQ(form.StatusText().toStdString(), "Importati " + stored + " su 20000");
  EXPECT_TRUE(form.StopButton->isHidden());
  EXPECT_FALSE(form.ResumeButton->isHidden());
  EXPECT_TRUE(form.ResumeButton->isEnabled());
  EXPECT_FALSE(form.BitBtn7->isEnabled());
  EXPECT_TRUE(form.PageControl1->isEnabled());

  form.ResumeButton->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkInformation, "Import", "Import terminato."}}));
  // The whole resumed table, keys included, must equal the single uninterrupted run.
  EXPECT_EQ(Rows(server, "app_stop"), whole);
  const std::vector<std::string> summary = Lines(form.Memo3);
  // The resume copies only what is left: with k = 1201 the line begins "Record copiati: 18800 (più
  // 1200 prima)".
  EXPECT_EQ(summary[summary.size() - 2].rfind(
                "Record copiati: " + std::to_string(kManyRecords - (k - 1)) + " (più " + stored +
                    " prima), cancellati saltati: 0, tempo: ",
                0),
            0U)
      << summary[summary.size() - 2];
  EXPECT_EQ(form.StatusText(), "Completato");
  // The bar's text goes back to a plain percentage once the run is over.
  EXPECT_EQ(form.ProgressBar1->format(), "%p%") << "the time left goes with the run";
  EXPECT_TRUE(form.ResumeButton->isHidden());
}

// A failure is reported in plain words; "Riprendi" refuses a table whose
// rows no longer are the file's, and goes on once the table is right again.
TEST_F(TFormRunTest, AfterAFailureRiprendiGoesOnFromWhatTheServerHolds) {
  VARKELO_REQUIRE_PG(server);
  // The constraint is named so that the error text can be checked for that name.
  ExecuteOn(server,
            "drop table if exists app_resume;"
            "create table app_resume (idkey serial primary key, nome varchar(20), num int "
            "constraint piccoli check (num < 3))");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  PrepareImport("app_resume", false);
  form.BitBtn7->click();
  std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkError);
  EXPECT_EQ(shown[0].Caption, kApplicationTitle);
  EXPECT_NE(shown[0].Text.find("piccoli"), std::string::npos) << shown[0].Text;
  // The failure's location follows the server's message on a new line. The third record is the one
  // refused, and two are stored.
  EXPECT_NE(shown[0].Text.find("\nImport interrotto al record 3 di 3 (record n. 3 del file).\n"
                               "Sul server sono salvati 2 record del file: tutti quelli prima "
                               "del record 3.\nCon «Riprendi» l'import continua dal record 3, "
                               "una volta corretta la causa."),
            std::string::npos)
      << shown[0].Text;
  EXPECT_EQ(shown[0].Text.find("modalità"), std::string::npos);
  EXPECT_EQ(form.StatusText(), "Importati 2 su 3");
  ASSERT_FALSE(form.ResumeButton->isHidden());

  // The table no longer holds the file's records: refused with the session's
  // message, nothing sent, and "Riprendi" still there.
  ExecuteOn(server,
            "alter table app_resume drop constraint piccoli;"
            "update app_resume set nome = 'Altro' where idkey = 2");
  form.ResumeButton->click();
  shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkError);
  EXPECT_EQ(shown[0].Text.rfind("Impossibile riprendere l'import nella tabella app_resume: ", 0),
            0U)
      << shown[0].Text;
  // Still two rows, so the refused resume sent nothing.
  EXPECT_EQ(Count(server, "app_resume"), "2");
  ASSERT_FALSE(form.ResumeButton->isHidden());

  // The doubled quote is SQL escaping. It restores row 2 to the file's value, so the next resume
  // is accepted and continues with key 3.
  ExecuteOn(server, "update app_resume set nome = 'O''Brien' where idkey = 2");
  form.ResumeButton->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkInformation, "Import", "Import terminato."}}));
  EXPECT_EQ(
      Rows(server, "app_resume"),
      (std::vector<TRow>{{"1", "Caffè", "1"}, {"2", "O'Brien", "2"}, {"3", "C:\\dati", "3"}}));
  EXPECT_TRUE(form.ResumeButton->isHidden());
}

// "Esci" (or the close box) during a run asks whether to stop it: no lets the
// run go on to its end; yes stops it before the next record and the window
// closes once the run has returned.
TEST_F(TFormRunTest, EsciDuringARunAsksWhetherToStopIt) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_quit; drop table if exists app_quit_yes");
  const std::string path = WriteTable("molti.dbf", ManyRecords());
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  form.show();
  // The confirmation both halves of this test expect before anything else is shown.
  const TDialogRecord question{dkConfirm, kApplicationTitle,
                               "È in corso un import. Interromperlo e uscire?"};

  PrepareImport("app_quit", true, path);
  FDialogs.ConfirmAnswer = false;
  // A zero-delay timer fires only once events are processed, which happens inside the run started
  // by the next click. So "Esci" is triggered while the import is in progress.
  QTimer::singleShot(0, &form, [&form] { form.MenuItem4->trigger(); });
  form.BitBtn7->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{question, {dkInformation, "Import", "Import terminato."}}));
  EXPECT_EQ(Count(server, "app_quit"), std::to_string(kManyRecords));
  // Lets any deferred close be processed before checking that the "no" answer kept the window
  // open.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());

  PrepareImport("app_quit_yes", true, path);
  FDialogs.ConfirmAnswer = true;
  QTimer::singleShot(0, &form, [&form] {
    // Answered yes, close() still reports the window as staying, because the run has not yet
    // returned.
    EXPECT_FALSE(form.close()) << "the window stays while the run is inside it";
  });
  form.BitBtn7->click();
  EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{question}));
  ASSERT_TRUE(form.Session().Outcome().Report);
  // The stored count in the session's report must match the table. Being under the total shows
  // that the run stopped early.
  EXPECT_EQ(Count(server, "app_quit_yes"), std::to_string(form.Session().Outcome().Report->Stored));
  EXPECT_LT(form.Session().Outcome().Report->Stored, kManyRecords);
  // The window disappears only once the pending events after the run's return are processed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace varkelo::test
