// The wizard window driven through its real widgets: start-up, the pages'
// entry checks (nested ones included), the import preparation, the reset,
// the file selection, the profile editing and the connection test.
#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/form2.h"
#include "form_fixture.h"

namespace varkelo::test {
namespace {

// The three messages the pages' entry checks give, matched word for word against the recorded
// dialogs, so any change to the window's wording must be made here too.
const std::string kNoConnection = "Nessuna connessione a database.";
const std::string kNoFile = "Non hai specificato nessun file da importare.";
const std::string kNoTable = "Non hai specificato il nome della tabella di destinazione.";

// Each call builds a fresh dBase III table (version byte 0x03) with a character, a numeric and a
// date field; the second record's apostrophe must reach the preview unchanged.
TDbfBuilder Clienti() {
  return std::move(TDbfBuilder(0x03)
                       .LanguageId(0x03)
                       .Field("NOME", 'C', 30)
                       .Field("NUM", 'N', 6)
                       .Field("NATO", 'D', 8)
                       .Record({"Rossi", "1", "19800102"})
                       .Record({"O'Brien", "2", "19900304"}));
}

// Each servers.csv line reads as description, host, port, user, password, database and protocol,
// as the checks on the connection below show; the first line must reach the connection before the
// user touches anything.
TEST_F(TFormTest, StartsOnServerWithTheFirstProfileApplied) {
  TForm1& form =
      Start(ServersFile({"uno,h1,5432,u1,segreto,db1,postgresql", "due,h2,1433,u2,pw,db2,mssql"}));
  EXPECT_EQ(form.windowTitle(), "Varkelo");
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
  const TSqlConnection& connection = form.Session().Connection();
  EXPECT_EQ(connection.HostName(), "h1");
  EXPECT_EQ(connection.Port(), 5432);
  EXPECT_EQ(connection.User(), "u1");
  EXPECT_EQ(connection.Password(), "segreto");
  EXPECT_EQ(connection.Database(), "db1");
  EXPECT_EQ(connection.Protocol(), "postgresql");
  EXPECT_EQ(form.StatusText(), "Ready");
  EXPECT_EQ(form.DBEdit1->text(), "uno");
  EXPECT_EQ(form.DBEdit5->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.DBComboBox1->currentText(), "postgresql");
  EXPECT_EQ(form.DBEdit7->text(), "");
  // Sorgente's Avanti stays disabled until a file is chosen; the file selection test sees it
  // enabled afterwards.
  EXPECT_FALSE(form.BitBtn3->isEnabled());
  EXPECT_TRUE(form.BitBtn7->isEnabled());
  EXPECT_TRUE(form.CheckBox2->isChecked());
  EXPECT_FALSE(form.CheckBox1->isChecked());
  // The object name in the failure message tells which of the seven widgets was left visible.
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{form.Memo1, form.Label2, form.Edit2, form.Button2,
                                       form.Memo2, form.Button3, form.Button4})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // Start-up over two valid profiles raises no dialog at all.
  EXPECT_TRUE(FDialogs.Shown.empty());
  // Moving in the list applies the profile moved to.
  form.DBGrid2->setCurrentIndex(form.DBGrid2->model()->index(1, 0));
  EXPECT_EQ(connection.HostName(), "h2");
  EXPECT_EQ(connection.Protocol(), "mssql");
}

// Accessible names are the captions without the & mnemonic marker; a grid with no caption carries
// its object name instead.
TEST_F(TFormTest, EveryControlCarriesItsCaptionForAssistiveTechnology) {
  TForm1& form = Start("");
  EXPECT_EQ(form.BitBtn1->accessibleName(), "Avanti");
  EXPECT_EQ(form.BitBtn9->accessibleName(), "Nuovo");
  EXPECT_EQ(form.Button1->accessibleName(), "Seleziona file .DBF da importare");
  EXPECT_EQ(form.DBEdit2->accessibleName(), "Host (\\istanza se necessario)");
  EXPECT_EQ(form.DBGrid1->accessibleName(), "DBGrid1");
  // Found through findChild, so this also checks the object name the button is registered under.
  EXPECT_EQ(form.findChild<QWidget*>("BitBtn8")->accessibleName(), "Test connessione");
  EXPECT_EQ(form.PageControl1->tabText(3), "Importazione");
  EXPECT_EQ(form.GroupBox2->title(), "Riepilogo operazioni");
}

// An empty string makes Start write no servers.csv, so the list is empty and no connection is set
// up.
TEST_F(TFormTest, WithoutProfilesTheForwardButtonAndTheSourcePageSayThereIsNoConnection) {
  TForm1& form = Start("");
  // The refusal leaves the page where it was and shows one message.
  form.BitBtn1->click();
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkMessage, kApplicationTitle, kNoConnection}}));
  // The Destinazione tab first shows Sorgente, whose check speaks first.
  form.PageControl1->setCurrentWidget(form.TabSheet3);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
  // Take returns the recorded dialogs in the order shown and empties the record, so each check
  // sees only its own dialogs.
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkMessage, kApplicationTitle, kNoConnection},
                                        {dkError, "Errore", kNoFile}}));
}

// With a working profile only Sorgente's file check fails, once, and no preparation runs, so the
// summary stays empty.
TEST_F(TFormTest, ImportazioneBeforeAFileShowsSorgenteAndOneErrorOnly) {
  TForm1& form = Start(ServersFile({"uno,h1,5432,u1,p,db1,postgresql"}));
  form.PageControl1->setCurrentWidget(form.TabSheet4);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
  EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{{dkError, "Errore", kNoFile}}));
  EXPECT_TRUE(form.Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(form.BitBtn9->isEnabled());
}

TEST_F(TFormTest, FileSelectionOpensThePreviewAndUnlocksDestinazione) {
  TForm1& form = Start(ServersFile({"uno,h1,5432,u1,p,db1,postgresql"}));
  const std::string path = WriteTable("clienti.dbf", Clienti());
  ChooseFile(path);
  // The request the dialog was opened with: at the first choice it starts in the home folder, with
  // the dbf suffix and two filters.
  EXPECT_EQ(FDialogs.LastRequest.Title, "Apri file .dbf");
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder, QDir::homePath());
  EXPECT_EQ(FDialogs.LastRequest.DefaultSuffix, "dbf");
  ASSERT_EQ(FDialogs.LastRequest.Filters.size(), 2);
  EXPECT_TRUE(FDialogs.LastRequest.Filters[0].startsWith("dBase (*.dbf"));
  EXPECT_TRUE(FDialogs.LastRequest.Filters[1].startsWith("Tutti i files ("));
  EXPECT_TRUE(form.BitBtn3->isEnabled());
  EXPECT_EQ(form.Label12->text().toStdString(), path);
  EXPECT_EQ(form.OpenDialog1FileName().toStdString(), path);
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 2);
  EXPECT_EQ(form.DBGrid1->model()->data(form.DBGrid1->model()->index(1, 0)).toString(), "O'Brien");
  // Opening the source does not move the progress bar.
  EXPECT_EQ(form.ProgressBar1->value(), 0);

  // Cancelling changes nothing.
  FDialogs.Take();
  // No answer is queued, so the dialog comes back without a path and the open source table is
  // kept.
  form.Button1->click();
  EXPECT_EQ(form.Label12->text().toStdString(), path);
  EXPECT_TRUE(form.Session().Source().Active());

  // A file that is no table: the reader's message, the label as it was.
  ChooseFile(FFolder.Write("rotto.dbf", "not a table"));
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  // The cancelled request, the new file request and the reader's error, which is why only the
  // third is checked.
  ASSERT_EQ(shown.size(), 3U);
  EXPECT_EQ(shown[2].Kind, dkError);
  EXPECT_EQ(shown[2].Caption, kApplicationTitle);
  EXPECT_EQ(form.Label12->text().toStdString(), path);

  // An empty table: the message, the new path, and Avanti stays enabled.
  const std::string empty = WriteTable("vuota.dbf", TDbfBuilder(0x03).Field("A", 'C', 3));
  ChooseFile(empty);
  EXPECT_EQ(FDialogs.Take().back(),
            (TDialogRecord{dkMessage, kApplicationTitle, "Il file da importare è vuoto."}));
  EXPECT_EQ(form.Label12->text().toStdString(), empty);
  EXPECT_TRUE(form.BitBtn3->isEnabled());
}

TEST_F(TFormTest, ForwardOnDestinazioneWithoutATableNameStaysThere) {
  TForm1& form = Start(ServersFile({"uno,h1,5432,u1,p,db1,postgresql"}));
  ChooseFile(WriteTable("clienti.dbf", Clienti()));
  form.BitBtn3->click();
  ASSERT_EQ(form.PageControl1->currentWidget(), form.TabSheet3);
  FDialogs.Take();
  // Edit1 was never filled, so Destinazione's Avanti refuses and Nuovo stays disabled.
  form.BitBtn5->click();
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet3);
  EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{{dkError, "Errore", kNoTable}}));
  EXPECT_FALSE(form.BitBtn9->isEnabled());
}

// The protocol written into the profile and the first script lines expected for it; later lines
// differ by dialect and are not compared.
struct TDialectCase {
  const char* Kind;
  std::vector<std::string> ScriptStart;
};

// The form fixture run once for each dialect case below.
class TPreparationTest : public TFormTest, public ::testing::WithParamInterface<TDialectCase> {};

TEST_P(TPreparationTest, BuildsScriptAndSummaryAndShowsImportazione) {
  // Port 0 and a description with a space; the case's protocol ends the line.
  TForm1& form =
      Start(ServersFile({std::string("Mio server,h1,0,u1,p,gestione,") + GetParam().Kind}));
  const std::string path = WriteTable("clienti.dbf", Clienti());
  ChooseFile(path);
  form.BitBtn3->click();
  // The apostrophe is doubled inside the quoted summary text ('cli''enti') but kept single in the
  // CREATE TABLE line.
  form.Edit1->setText("cli'enti");
  // Checked, the summary gains the emptying step, giving five lines; unchecked below, it has four.
  form.CheckBox1->setChecked(true);
  FDialogs.Take();
  form.BitBtn5->click();
  EXPECT_TRUE(FDialogs.Shown.empty());
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet4);
  EXPECT_TRUE(form.BitBtn7->isEnabled());
  EXPECT_FALSE(form.BitBtn9->isEnabled());
  EXPECT_EQ(Lines(form.Memo3),
            (std::vector<std::string>{
                "Connessione al server 'Mio server'", "Apertura del database 'gestione'",
                "Creazione della tabella di destinazione 'cli''enti' nel caso non esista già",
                "Svuotamento tabella destinazione 'cli''enti' se esiste già e contiene records",
                "Copia records dal file '" + path + "' alla tabella 'cli''enti'"}));
  const std::vector<std::string> script = Lines(form.Memo2);
  // Guards the slice below, which would read past the script's end if it were shorter than the
  // expected start.
  ASSERT_GE(script.size(), GetParam().ScriptStart.size());
  EXPECT_EQ(
      std::vector<std::string>(script.begin(), script.begin() + std::ssize(GetParam().ScriptStart)),
      GetParam().ScriptStart);
  // Some dialects give table options after the parenthesis.
  EXPECT_TRUE(script.back().starts_with(")")) << script.back();

  // Entering Importazione again repeats the preparation with the same result.
  form.CheckBox1->setChecked(false);
  // Leaving for Destinazione and coming back prepares again instead of keeping the old summary;
  // the count drops from five to four because the emptying step is gone.
  form.PageControl1->setCurrentWidget(form.TabSheet3);
  form.PageControl1->setCurrentWidget(form.TabSheet4);
  EXPECT_EQ(Lines(form.Memo3).size(), 4U);
}

// Each start is a comment naming the dialect, CREATE TABLE, the key column in the dialect's own
// syntax, then the fields; the mssql case stops after NOME.
INSTANTIATE_TEST_SUITE_P(
    Dialects, TPreparationTest,
    ::testing::Values(
        TDialectCase{"postgresql",
                     {"-- POSTGRESQL", "CREATE TABLE cli'enti (", "idkey serial primary key,",
                      "NOME varchar(30),", "NUM int,"}},
        TDialectCase{"mssql",
                     {"-- MSSQL", "CREATE TABLE cli'enti (", "idkey int IDENTITY(1,1),",
                      "NOME varchar(30),"}},
        TDialectCase{"mariadb",
                     {"-- MARIADB", "CREATE TABLE cli'enti (",
                      "idkey bigint auto_increment primary key,", "NOME varchar(30),", "NUM int,"}},
        TDialectCase{"sqlite",
                     {"-- SQLITE", "CREATE TABLE cli'enti (", "idkey integer primary key,",
                      "NOME varchar(30),", "NUM int,"}}));

TEST_F(TFormTest, AFieldNameThatNeedsQuotingIsQuotedNotRefused) {
  TForm1& form = Start(ServersFile({"uno,h1,0,u1,p,db1,postgresql"}));
  // A field name with a hyphen, which must not block the preparation.
  ChooseFile(WriteTable("t.dbf", TDbfBuilder(0x03).Field("A-B", 'C', 3).Record({"x"})));
  form.BitBtn3->click();
  form.Edit1->setText("t");
  FDialogs.Take();
  form.BitBtn5->click();
  EXPECT_TRUE(FDialogs.Take().empty());
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet4);
  // For postgresql the name comes out lower-cased inside double quotes.
  EXPECT_NE(form.Session().StatementText().find("\"a-b\" varchar(3)"), std::string::npos)
      << form.Session().StatementText();
}

TEST_F(TFormTest, NuovoResetsTheWizard) {
  TForm1& form = Start(ServersFile({"uno,h1,0,u1,p,db1,postgresql"}));
  ChooseFile(WriteTable("clienti.dbf", Clienti()));
  form.BitBtn3->click();
  form.Edit1->setText("clienti");
  form.BitBtn5->click();
  // Preparation leaves Nuovo disabled, so it is enabled by hand to be clicked; CheckBox2 is
  // cleared to show the reset does not restore it.
  form.BitBtn9->setEnabled(true);
  form.CheckBox2->setChecked(false);
  form.BitBtn9->click();
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
  EXPECT_FALSE(form.BitBtn9->isEnabled());
  EXPECT_EQ(form.Label12->text(), "File");
  EXPECT_TRUE(form.Edit1->text().isEmpty());
  EXPECT_TRUE(form.Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(form.OpenDialog1FileName().isEmpty());
  EXPECT_FALSE(form.Session().Source().Active());
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);
  EXPECT_TRUE(form.BitBtn3->isEnabled());
  EXPECT_FALSE(form.CheckBox2->isChecked());
  EXPECT_EQ(form.StatusText(), "Ready");
}

TEST_F(TFormTest, AFailedTestEmptiesTheTableName) {
  // A protocol missing from the list, so the connection test fails.
  TForm1& form = Start(ServersFile({"uno,h1,0,u1,segreto,db1,nessuno"}));
  form.Edit1->setText("clienti");
  form.BitBtn8->click();
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkError);
  EXPECT_EQ(shown[0].Caption, "Error");
  // The text must start with the generic prefix and must not carry the profile's password.
  EXPECT_EQ(shown[0].Text.rfind("A database error has occurred. Technical error message: ", 0), 0U);
  EXPECT_EQ(shown[0].Text.find("segreto"), std::string::npos);
  EXPECT_TRUE(form.Edit1->text().isEmpty());
  EXPECT_FALSE(form.Session().Connection().Connected());
}

TEST_F(TFormTest, ASqliteProfileNeedsOnlyItsFileAndTheTestCreatesIt) {
  const std::string file = FFolder.File("nuovo.sqlite");
  // Host, user and password are empty, the port is 0 and the database field holds the file's path.
  TForm1& form = Start(ServersFile({"locale,,0,,," + file + ",sqlite"}));
  QStringList kinds;
  for (int i = 0; i < form.DBComboBox1->count(); ++i) kinds << form.DBComboBox1->itemText(i);
  // The seven protocols the combo offers, in this order.
  EXPECT_EQ(kinds, (QStringList{"mariadb", "mssql", "mysql", "postgresql", "postgresql-7",
                                "postgresql-8", "sqlite"}));
  EXPECT_EQ(form.DBComboBox1->currentText(), "sqlite");
  form.BitBtn8->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkInformation, "Test", "Connessione riuscita "}}));
  EXPECT_TRUE(form.Session().Connection().Connected());
  // The test connection creates the SQLite file that did not exist before.
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(TFormTest, InsertingAProfileSetsPortZeroAndFocusesTheDescription) {
  TForm1& form = Start(ServersFile({"uno,h1,5432,u1,p,db1,postgresql"}));
  // Shown and active so that the focus can be checked after the insert.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.DBNavigator1->Button(nbInsert)->click();
  EXPECT_EQ(form.DBEdit3->text(), "0");
  EXPECT_EQ(QApplication::focusWidget(), form.DBEdit1);
  // The new empty row is applied to the connection at once: no host, port 0.
  EXPECT_EQ(form.Session().Connection().HostName(), "");
  EXPECT_EQ(form.Session().Connection().Port(), 0);
  QTest::keyClicks(form.DBEdit1, "nuovo");
  form.DBNavigator1->Button(nbPost)->click();
  // Post adds the typed profile next to the first, two in all, with no dialog.
  EXPECT_EQ(form.Session().Profiles().Count(), 2);
  EXPECT_EQ(form.DBGrid2->model()->rowCount(), 2);
  EXPECT_TRUE(FDialogs.Shown.empty());
}

TEST_F(TFormTest, DeletingTheLastProfileReportsTheEmptyPort) {
  TForm1& form = Start(ServersFile({"uno,h1,5432,u1,p,db1,postgresql"}));
  // The confirmation is answered yes, as the count falling to 0 shows; the error about the empty
  // port follows it.
  form.DBNavigator1->Button(nbDelete)->click();
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].Kind, dkConfirm);
  EXPECT_EQ(shown[1].Kind, dkError);
  EXPECT_EQ(shown[1].Caption, kApplicationTitle);
  EXPECT_EQ(form.Session().Profiles().Count(), 0);
  EXPECT_EQ(form.Session().Connection().HostName(), "");
  // With no profile left, Avanti gives the same message as a start without servers.csv.
  form.BitBtn1->click();
  EXPECT_EQ(FDialogs.Take(),
            (std::vector<TDialogRecord>{{dkMessage, kApplicationTitle, kNoConnection}}));
}

TEST_F(TFormTest, AboutBoxLinksOpenTheMakersPages) {
  TForm1& form = Start("");
  // The about box is built with the window but stays hidden.
  EXPECT_EQ(form.Form2().windowTitle(), "ORBA Varkelo");
  EXPECT_FALSE(form.Form2().isVisible());
  form.Form2().Label2Click();
  form.Form2().Label6Click();
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].Kind, dkUrl);
  // Each of the two labels asks to open its own link, so the texts differ.
  EXPECT_NE(shown[0].Text, shown[1].Text);
}

}  // namespace
}  // namespace varkelo::test
