// The migration dialog against the test PostgreSQL, clicked through as a user
// would: opened from the menu (and refused during a wizard run), its controls
// named and their defaults, the profile from the window's list with a kind
// the engine refuses, a container chosen and its plan, a run that ends with
// every row "verificata" and its report saved, a stop and a resume that
// leaves the tables already verified as they were, a verification and a
// sync of an earlier migration, and a table the server refuses showing its
// error on its row while the others finish.
#include "app/migration_dialog.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <fstream>
#include <set>
#include <sstream>

#include "form_fixture.h"
#include "sql/core/sql_lines.h"
#include "sql/families/family_registry.h"
#include "support/pg_rows.h"
#include "support/pg_scratch_database.h"
#include "support/pg_server.h"
#include "support/sample_database.h"

namespace varkelo::test {
namespace {

constexpr int kRunTimeoutMs = 120000;

// Record `changed`, when given, named otherwise than the others.
TDbfBuilder Numbered(int records, int changed = 0) {
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x03).Field("CODE", 'N', 8).Field("NAME", 'C', 12);
  for (int i = 1; i <= records; ++i)
    builder.Record({std::to_string(i), i == changed ? "cambiato" : "n" + std::to_string(i)});
  return builder;
}

std::string Count(const TPgServer& server, const std::string& table) {
  return *QueryRows(server, "select count(*) from " + table)[0][0];
}

class TMigrationDialogTest : public TFormTest {
 protected:
  TMigrationDialog& Open(TForm1& form) {
    form.MenuItem5->trigger();
    auto* dialog = form.findChild<TMigrationDialog*>();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }

  // A container or a folder chosen through the file dialog.
  void ChooseDatabase(TMigrationDialog& dialog, const std::string& path) {
    FDialogs.FileAnswers.push_back(path);
    dialog.DatabaseButton->click();
  }
  void ChooseFolder(TMigrationDialog& dialog, const std::string& path) {
    FDialogs.FileAnswers.push_back(path);
    dialog.FolderButton->click();
  }

  // The table's state as the row shows it, or as `role` gives it.
  static std::string State(const TMigrationDialog& dialog, const std::string& table,
                           int role = Qt::DisplayRole) {
    for (int row = 0; row < dialog.PlanTable->rowCount(); ++row)
      if (dialog.PlanTable->item(row, TMigrationDialog::pcTable)->text().toStdString() == table)
        return dialog.PlanTable->item(row, TMigrationDialog::pcState)
            ->data(role)
            .toString()
            .toStdString();
    ADD_FAILURE() << "no row for " << table;
    return {};
  }

  static std::vector<std::vector<std::string>> Rows(const TMigrationDialog& dialog) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < dialog.PlanTable->rowCount(); ++row) {
      std::vector<std::string>& cells = rows.emplace_back();
      for (int column = 0; column < TMigrationDialog::pcColumns; ++column)
        cells.push_back(dialog.PlanTable->item(row, column)->text().toStdString());
    }
    return rows;
  }

  static bool WaitForEnd(const TMigrationDialog& dialog) {
    return QTest::qWaitFor([&] { return !dialog.Running(); }, kRunTimeoutMs);
  }
};

TEST_F(TMigrationDialogTest, OpensFromTheMenuWithNamedControlsAndThePlanOfAContainer) {
  VARKELO_REQUIRE_PG(server);
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password),
                                    ProfileLine("Vecchio", server, server.Password, "mssql")}));
  const QList<QAction*> fileMenu = form.findChild<QMenu*>("MenuItem1")->actions();
  ASSERT_EQ(fileMenu.size(), 2);
  EXPECT_EQ(fileMenu[0], form.MenuItem5);
  EXPECT_EQ(form.MenuItem5->text(), "&Migra database…");
  EXPECT_EQ(fileMenu[1], form.MenuItem4);

  TMigrationDialog& dialog = Open(form);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.windowTitle(), "Migrazione database");
  EXPECT_EQ(dialog.size(), QSize(688, 501));
  // Every control has a name an accessibility client reads, and no two
  // captions share a mnemonic.
  std::set<QChar> mnemonics;
  for (QWidget* control : dialog.findChildren<QWidget*>()) {
    if (control->accessibleName().isEmpty() && control->parent() == &dialog)
      ADD_FAILURE() << control->objectName().toStdString() << " has no accessible name";
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) caption = button->text();
    if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
      caption = label->text();
    const qsizetype marker = caption.indexOf('&');
    if (marker < 0 || marker + 1 >= caption.size()) continue;
    EXPECT_TRUE(mnemonics.insert(caption[marker + 1].toLower()).second)
        << caption.toStdString() << " repeats a mnemonic";
  }
  EXPECT_TRUE(dialog.TypedBox->isChecked());
  EXPECT_TRUE(dialog.IndexesBox->isChecked());
  EXPECT_TRUE(dialog.ForeignKeysBox->isChecked());
  EXPECT_FALSE(dialog.DeletedBox->isChecked());
  EXPECT_FALSE(dialog.EmptyBox->isChecked());
  EXPECT_EQ(dialog.JobsBox->value(), std::max(1, QThread::idealThreadCount()));

  // The window's list, the first profile current; a kind the engine takes
  // no migration for is offered with the engine's message instead of a start.
  ASSERT_EQ(dialog.ProfileBox->count(), 2);
  EXPECT_EQ(dialog.ProfileBox->currentIndex(), 0);
  EXPECT_TRUE(dialog.StartButton->isVisible());
  EXPECT_FALSE(dialog.StartButton->isEnabled()) << "no source yet";
  EXPECT_FALSE(dialog.VerifyButton->isEnabled());
  EXPECT_FALSE(dialog.SyncButton->isEnabled());
  dialog.ProfileBox->setCurrentIndex(1);
  EXPECT_EQ(form.Session().Profiles().Description(), "Vecchio");
  EXPECT_FALSE(dialog.StartButton->isVisible());
  EXPECT_FALSE(dialog.VerifyButton->isVisible());
  EXPECT_FALSE(dialog.SyncButton->isVisible());
  EXPECT_TRUE(dialog.RefusalLabel->isVisible());
  EXPECT_EQ(dialog.RefusalLabel->text().toStdString(),
            "La migrazione non è disponibile per il tipo di server mssql: i dati si verificano "
            "come la migrazione li confronta solo su PostgreSQL, MariaDB, SQLite.");
  dialog.ProfileBox->setCurrentIndex(0);
  EXPECT_EQ(form.Session().Profiles().Description(), "Prova");
  EXPECT_FALSE(dialog.RefusalLabel->isVisible());

  // A compressed file that is no container is refused as the command line
  // refuses it, and nothing is planned.
  FFolder.Write("finto.dbc", std::string("PK\x03\x04 not a table", 19));
  ChooseDatabase(dialog, FFolder.File("finto.dbc"));
  std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[1].Kind, dkError);
  EXPECT_NE(shown[1].Text.find("finto.dbc"), std::string::npos) << shown[1].Text;
  EXPECT_EQ(dialog.PlanTable->rowCount(), 0);
  EXPECT_FALSE(dialog.StartButton->isEnabled());

  // The container's tables by their long names, in the container's order,
  // before anything is sent.
  const std::string database = WriteSampleDatabase(FFolder.Path() / "app");
  ChooseDatabase(dialog, database);
  EXPECT_EQ(FDialogs.Take().size(), 1U);
  EXPECT_EQ(FDialogs.LastRequest.Title, "Apri database .dbc");
  EXPECT_EQ(FDialogs.LastRequest.Choice, fcOpenFile);
  EXPECT_EQ(dialog.SourceLabel->text().toStdString(), database);
  EXPECT_EQ(Rows(dialog),
            (std::vector<std::vector<std::string>>{{"customers.dbf", "customers", "3", ""},
                                                   {"orders.dbf", "orders", "3", ""},
                                                   {"items.dbf", "order_items", "3", ""}}));
  EXPECT_TRUE(dialog.StartButton->isEnabled());
  EXPECT_TRUE(dialog.StartButton->isDefault());
  EXPECT_TRUE(dialog.VerifyButton->isEnabled());
  EXPECT_TRUE(dialog.SyncButton->isEnabled());
  // The folder dialog opens where the container was chosen.
  ChooseFolder(dialog, (FFolder.Path() / "app").string());
  EXPECT_EQ(FDialogs.LastRequest.Choice, fcFolder);
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder.toStdString(), (FFolder.Path() / "app").string());
  EXPECT_EQ(dialog.PlanTable->rowCount(), 3);
  dialog.CloseButton->click();
  EXPECT_FALSE(dialog.isVisible());
}

// A first start has no connection list yet (it is written at exit): the
// dialog opens without an error and says there is no connection.
TEST_F(TMigrationDialogTest, WithoutAConnectionListItSaysThereIsNoConnection) {
  TForm1& form = Start("");
  TMigrationDialog& dialog = Open(form);
  EXPECT_EQ(FDialogs.Take(), std::vector<TDialogRecord>{});
  EXPECT_EQ(dialog.ProfileBox->count(), 0);
  EXPECT_TRUE(dialog.RefusalLabel->isVisible());
  EXPECT_EQ(dialog.RefusalLabel->text().toStdString(), "Nessuna connessione a database.");
  for (const QPushButton* button : {dialog.StartButton, dialog.VerifyButton, dialog.SyncButton})
    EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
}

// Names that would meet on the server are shown on both rows, and nothing
// can start.
TEST_F(TMigrationDialogTest, TablesThatWouldMeetOnTheServerAreShownOnTheirRows) {
  VARKELO_REQUIRE_PG(server);
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  WriteTable("clienti.dbf", Numbered(1));
  WriteTable("CLIENTI.DBF", Numbered(2));
  WriteTable("altro.dbf", Numbered(3));
  TMigrationDialog& dialog = Open(form);
  ChooseFolder(dialog, FFolder.Path().string());
  FDialogs.Take();
  const std::string refusal = "errore: Due tabelle avrebbero sul server lo stesso nome clienti: " +
                              FFolder.File("CLIENTI.DBF") + " e " + FFolder.File("clienti.dbf") +
                              ". Nessun dato è stato inviato.";
  EXPECT_EQ(Rows(dialog),
            (std::vector<std::vector<std::string>>{{"CLIENTI.DBF", "CLIENTI", "2", refusal},
                                                   {"altro.dbf", "altro", "3", ""},
                                                   {"clienti.dbf", "clienti", "1", refusal}}));
  EXPECT_FALSE(dialog.StartButton->isEnabled());
}

TEST_F(TMigrationDialogTest, DuringAWizardRunTheMenuAsksToWait) {
  VARKELO_REQUIRE_PG(server);
  ExecuteOn(server, "drop table if exists app_menu_wait");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  const std::string path = WriteTable("molti.dbf", Numbered(20000));
  form.BitBtn1->click();
  ChooseFile(path);
  form.BitBtn3->click();
  form.Edit1->setText("app_menu_wait");
  form.CheckBox2->setChecked(true);
  form.BitBtn5->click();
  FDialogs.Take();
  bool asked = false;
  const QMetaObject::Connection watch =
      QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&] {
        if (asked) return;
        asked = true;
        form.MenuItem5->trigger();
        EXPECT_EQ(form.findChild<TMigrationDialog*>(), nullptr);
      });
  form.BitBtn7->click();
  QObject::disconnect(watch);
  ASSERT_TRUE(asked);
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], (TDialogRecord{dkMessage, kApplicationTitle,
                                     "Attendere la fine dell'import in corso."}));
  EXPECT_EQ(Count(server, "app_menu_wait"), "20000") << "the run went on";
}

TEST_F(TMigrationDialogTest, AContainerArrivesEveryRowVerifiedAndTheReportIsSaved) {
  VARKELO_REQUIRE_PG(testServer);
  const TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  TMigrationDialog& dialog = Open(form);
  ChooseDatabase(dialog, WriteSampleDatabase(FFolder.Path() / "app"));
  FDialogs.Take();
  dialog.StartButton->click();
  EXPECT_TRUE(dialog.Running());
  EXPECT_TRUE(dialog.StopButton->isVisible());
  EXPECT_FALSE(dialog.FolderButton->isEnabled());
  ASSERT_TRUE(WaitForEnd(dialog));
  EXPECT_EQ(FDialogs.Take(), std::vector<TDialogRecord>{});
  for (const char* table : {"customers", "orders", "order_items"})
    EXPECT_EQ(State(dialog, table), "verificata") << table;
  EXPECT_EQ(dialog.SummaryLabel->text().toStdString().rfind(
                "Tabelle verificate: 3 su 3, righe: 9, tempo: ", 0),
            0U)
      << dialog.SummaryLabel->text().toStdString();
  EXPECT_EQ(dialog.OverallBar->value(), dialog.OverallBar->maximum());
  EXPECT_FALSE(dialog.StopButton->isVisible());
  EXPECT_FALSE(dialog.ResumeButton->isVisible());
  // The container's long names, keys and the relation its data holds.
  EXPECT_EQ(QueryRows(server, "select customer_name from customers order by customer_id"),
            (std::vector<TRow>{{"Rossi"}, {"Bianchi"}, {"D'Angelo è"}}));
  EXPECT_EQ(QueryRows(server,
                      "select conrelid::regclass::text, contype from pg_constraint where "
                      "contype in ('p', 'f') and connamespace = 'public'::regnamespace "
                      "and conrelid::regclass::text <> 'varkelo_migration' order by 1, 2"),
            (std::vector<TRow>{
                {"customers", "p"}, {"order_items", "p"}, {"orders", "f"}, {"orders", "p"}}));

  const std::string reportPath = FFolder.File("rapporto.json");
  FDialogs.FileAnswers.push_back(reportPath);
  ASSERT_TRUE(dialog.SaveButton->isEnabled());
  dialog.SaveButton->click();
  EXPECT_EQ(FDialogs.LastRequest.Choice, fcSaveFile);
  std::ifstream file(reportPath);
  std::stringstream report;
  report << file.rdbuf();
  EXPECT_NE(report.str().find("\"table\":\"order_items\""), std::string::npos) << report.str();
  EXPECT_EQ(report.str().find("\"outcome\":\"failed\""), std::string::npos) << report.str();
}

// Stopped while the largest table loads, after the small ones were verified;
// "Riprendi" goes on from what the server holds, whatever "Svuota" says: the
// verified tables are left as they are.
TEST_F(TMigrationDialogTest, InterrompiThenRiprendiGoesOnWithoutEmptying) {
  VARKELO_REQUIRE_PG(testServer);
  const TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  constexpr int kLarge = 300000;
  WriteTable("grande.dbf", Numbered(kLarge));
  WriteTable("piccola.dbf", Numbered(5));
  WriteTable("minima.dbf", Numbered(2));
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  TMigrationDialog& dialog = Open(form);
  ChooseFolder(dialog, FFolder.Path().string());
  dialog.JobsBox->setValue(2);
  dialog.StartButton->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return State(dialog, "piccola") == "verificata" && State(dialog, "minima") == "verificata";
      },
      kRunTimeoutMs));
  ASSERT_EQ(State(dialog, "grande").rfind("in corso", 0), 0U) << State(dialog, "grande");
  dialog.StopButton->click();
  EXPECT_FALSE(dialog.StopButton->isEnabled());
  ASSERT_TRUE(WaitForEnd(dialog));
  FDialogs.Take();
  ASSERT_TRUE(dialog.Report() && dialog.Report()->Stopped);
  EXPECT_EQ(State(dialog, "grande"), "interrotta");
  EXPECT_EQ(dialog.SummaryLabel->text().toStdString().rfind("Migrazione interrotta. ", 0), 0U);
  EXPECT_TRUE(dialog.ResumeButton->isVisible());
  EXPECT_TRUE(dialog.ResumeButton->isDefault());

  dialog.EmptyBox->setChecked(true);
  dialog.ResumeButton->click();
  ASSERT_TRUE(WaitForEnd(dialog));
  EXPECT_EQ(FDialogs.Take(), std::vector<TDialogRecord>{});
  for (const char* table : {"grande", "piccola", "minima"})
    EXPECT_EQ(State(dialog, table), "verificata") << table;
  ASSERT_TRUE(dialog.Report());
  for (const TTableReport& table : dialog.Report()->Tables)
    EXPECT_EQ(table.Outcome, table.Table == "grande" ? toMatched : toVerifiedBefore) << table.Table;
  EXPECT_EQ(Count(server, "grande"), std::to_string(kLarge));
}

// Before any migration "Verifica" finds none and says so. After one, a
// record changed in its file: "Verifica" shows the difference on that
// table's row and changes nothing, "Sincronizza" mends it, and "Verifica"
// then finds every table matching.
TEST_F(TMigrationDialogTest, VerificaShowsAChangedRecordAndSincronizzaMendsIt) {
  VARKELO_REQUIRE_PG(testServer);
  const TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  WriteTable("clienti.dbf", Numbered(5));
  WriteTable("ordini.dbf", Numbered(3));
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  TMigrationDialog& dialog = Open(form);
  ChooseFolder(dialog, FFolder.Path().string());
  FDialogs.Take();

  dialog.VerifyButton->click();
  ASSERT_TRUE(WaitForEnd(dialog));
  std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkError);
  EXPECT_EQ(dialog.SummaryLabel->text().toStdString(), shown[0].Text);
  EXPECT_FALSE(dialog.SaveButton->isEnabled());

  dialog.StartButton->click();
  EXPECT_FALSE(dialog.VerifyButton->isEnabled());
  EXPECT_FALSE(dialog.SyncButton->isEnabled());
  ASSERT_TRUE(WaitForEnd(dialog));
  ASSERT_TRUE(dialog.Report() && dialog.Report()->AllMatched());
  WriteTable("clienti.dbf", Numbered(5, 3));

  struct TStep {
    QPushButton* Button;
    std::string Clienti;
    // How the row of clienti begins for an accessibility client: its state,
    // every count and the first difference.
    std::string ClientiDescription;
    std::string Ordini;
    std::string Summary;
    // Record 3's name on the server afterwards.
    std::string Name;
  };
  const std::vector<TStep> steps = {
      {dialog.VerifyButton, "diversa (cambiate: 1)",
       "diversa (cambiate: 1)\nmancanti: 0, in più: 0, cambiate: 1\n", "verificata",
       "Verifica terminata: non tutte le tabelle corrispondono. Tabelle corrispondenti: 1 su 2; "
       "righe mancanti: 0, in più: 0, cambiate: 1; tempo: ",
       "n3"},
      {dialog.SyncButton, "sincronizzata (aggiornate: 1)",
       "sincronizzata (aggiornate: 1)\ninserite: 0, aggiornate: 1, cancellate: 0, invariate: 4",
       "sincronizzata (nessuna modifica)",
       "Sincronizzazione terminata: tutte le tabelle sono allineate ai file. Tabelle allineate: "
       "2 su 2; righe inserite: 0, aggiornate: 1, cancellate: 0, invariate: 7; tempo: ",
       "cambiato"},
      {dialog.VerifyButton, "verificata", "verificata", "verificata",
       "Verifica terminata: tutte le tabelle corrispondono. Tabelle corrispondenti: 2 su 2; "
       "righe mancanti: 0, in più: 0, cambiate: 0; tempo: ",
       "cambiato"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Summary);
    step.Button->click();
    ASSERT_TRUE(WaitForEnd(dialog));
    EXPECT_EQ(FDialogs.Take(), std::vector<TDialogRecord>{});
    EXPECT_EQ(State(dialog, "clienti"), step.Clienti);
    const std::string description = State(dialog, "clienti", Qt::AccessibleDescriptionRole);
    EXPECT_EQ(description.rfind(step.ClientiDescription, 0), 0U) << description;
    EXPECT_EQ(State(dialog, "ordini"), step.Ordini);
    EXPECT_EQ(dialog.SummaryLabel->text().toStdString().rfind(step.Summary, 0), 0U)
        << dialog.SummaryLabel->text().toStdString();
    EXPECT_FALSE(dialog.ResumeButton->isVisible()) << "only a migration resumes";
    EXPECT_TRUE(dialog.SaveButton->isEnabled());
    EXPECT_EQ(QueryRows(server, "select name from clienti where code = 3"),
              (std::vector<TRow>{{step.Name}}));
  }
}

// The server refuses one record of one table: its row says why and what
// the table holds, the other table is verified.
TEST_F(TMigrationDialogTest, ATableThatFailsShowsItsErrorOnItsRowWhileTheOthersFinish) {
  VARKELO_REQUIRE_PG(testServer);
  const TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  WriteTable("buona.dbf", Numbered(10));
  WriteTable("rotta.dbf", Numbered(10));
  TRunOptions options = MigrateDefaults();
  options.Sources = {FFolder.Path().string()};
  const TMigrationPlan plan =
      PlanMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
  for (const TPlannedTable& table : plan.Tables)
    if (table.Name == "rotta") ExecuteOn(server, StatementText(table.Script));
  ExecuteOn(server, "alter table rotta add constraint stop_here check (code <> 5)");
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  TMigrationDialog& dialog = Open(form);
  ChooseFolder(dialog, FFolder.Path().string());

  // Without "Svuota" the table there refuses the run before anything is sent.
  dialog.StartButton->click();
  ASSERT_TRUE(WaitForEnd(dialog));
  std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[1].Kind, dkError);
  EXPECT_NE(shown[1].Text.find("esistono già sul server"), std::string::npos) << shown[1].Text;
  EXPECT_EQ(dialog.SummaryLabel->text().toStdString(), shown[1].Text);
  EXPECT_EQ(State(dialog, "buona"), "");

  dialog.EmptyBox->setChecked(true);
  dialog.StartButton->click();
  ASSERT_TRUE(WaitForEnd(dialog));
  EXPECT_EQ(FDialogs.Take(), std::vector<TDialogRecord>{});
  EXPECT_EQ(State(dialog, "buona"), "verificata");
  const std::string broken = State(dialog, "rotta");
  EXPECT_EQ(broken.rfind("errore: ", 0), 0U) << broken;
  EXPECT_NE(broken.find("stop_here"), std::string::npos) << broken;
  EXPECT_NE(broken.find("Record salvati sul server: 0"), std::string::npos) << broken;
  EXPECT_TRUE(dialog.ResumeButton->isVisible());
  EXPECT_EQ(dialog.SummaryLabel->text().toStdString().rfind("Tabelle verificate: 1 su 2", 0), 0U);
}

// Closing during a run asks first; once stopped, the dialog goes.
TEST_F(TMigrationDialogTest, ClosingDuringARunAsksAndStopsFirst) {
  VARKELO_REQUIRE_PG(testServer);
  const TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  WriteTable("grande.dbf", Numbered(300000));
  TForm1& form = Start(ServersFile({ProfileLine("Prova", server, server.Password)}));
  QPointer<TMigrationDialog> dialog = &Open(form);
  ChooseFolder(*dialog, FFolder.Path().string());
  FDialogs.Take();
  dialog->StartButton->click();
  FDialogs.ConfirmAnswer = false;
  dialog->close();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkConfirm, kApplicationTitle,
                                         "È in corso una migrazione. Interromperla e chiudere?"}}));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->Running());
  FDialogs.ConfirmAnswer = true;
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, kRunTimeoutMs));
}

}  // namespace
}  // namespace varkelo::test

namespace varkelo::test {
namespace {

// Any kind the engine migrates is offered: a SQLite file takes a folder's
// tables from the dialog, every row verified.
TEST_F(TFormTest, ASqliteProfileMigratesFromTheDialog) {
  const std::string file = FFolder.File("copia.sqlite");
  TForm1& form = Start(ServersFile({"copia,,0,,," + file + ",sqlite"}));
  std::filesystem::create_directories(FFolder.Path() / "tabelle");
  Numbered(4).WriteTo(FFolder.Path() / "tabelle" / "clienti.dbf");
  Numbered(2).WriteTo(FFolder.Path() / "tabelle" / "ordini.dbf");
  form.MenuItem5->trigger();
  auto* dialog = form.findChild<TMigrationDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->RefusalLabel->isVisible()) << dialog->RefusalLabel->text().toStdString();
  FDialogs.FileAnswers.push_back((FFolder.Path() / "tabelle").string());
  dialog->FolderButton->click();
  dialog->StartButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running(); }, 60000));
  ASSERT_TRUE(dialog->Report() && dialog->Report()->AllMatched());
  EXPECT_EQ(dialog->SummaryLabel->text().toStdString().rfind(
                "Tabelle verificate: 2 su 2, righe: 6, tempo: ", 0),
            0U);
  // The engine has no sync for this kind.
  EXPECT_TRUE(dialog->VerifyButton->isEnabled());
  EXPECT_FALSE(dialog->SyncButton->isEnabled());
}

}  // namespace
}  // namespace varkelo::test
