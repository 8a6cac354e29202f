// Choosing the source file beyond the dialog's own settings: the folder the
// dialog opens in (the last one used, kept between runs of the program, or
// the home folder), and a .dbf dropped on the window, which takes the
// dialog's path with its checks and messages.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <filesystem>

#include "form_fixture.h"

namespace varkelo::test {
namespace {

const std::string kOneProfile = ServersFile({"uno,h1,5432,u1,p,db1,postgresql"});

TDbfBuilder TwoRecords() {
  return std::move(TDbfBuilder(0x03).Field("NOME", 'C', 10).Record({"Rossi"}).Record({"Bianchi"}));
}

// The files dragged onto the window and, when it takes them, dropped there.
bool Drop(QWidget& window, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  const QPoint where(window.width() / 2, window.height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QCoreApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setAccepted(false);
  QCoreApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

TEST_F(TFormTest, FileDialogOpensInTheFolderLastUsedOrTheHomeFolder) {
  Start(kOneProfile);
  const std::string path = WriteTable("clienti.dbf", TwoRecords());
  const QString folder = QString::fromStdString(FFolder.Path().string());
  ChooseFile(path);
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder, QDir::homePath());
  FForm->Button1->click();
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder, folder);

  // Kept between runs of the program: a new window over the same settings.
  FForm.reset();
  Start(kOneProfile);
  FForm->Button1->click();
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder, folder);

  // A folder that is gone gives the home folder again.
  const std::filesystem::path gone = FFolder.Path() / "archivio";
  std::filesystem::create_directory(gone);
  ChooseFile(WriteTable("archivio/vecchi.dbf", TwoRecords()));
  std::filesystem::remove_all(gone);
  FForm->Button1->click();
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder, QDir::homePath());
}

TEST_F(TFormTest, ADroppedTableTakesTheDialogsPath) {
  TForm1& form = Start(kOneProfile);
  const std::string path = WriteTable("clienti.dbf", TwoRecords());
  ASSERT_TRUE(Drop(form, {path}));
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
  EXPECT_EQ(form.Label12->text().toStdString(), path);
  EXPECT_EQ(form.OpenDialog1FileName().toStdString(), path);
  EXPECT_EQ(form.DBGrid1->model()->rowCount(), 2);
  EXPECT_TRUE(form.BitBtn3->isEnabled());
  EXPECT_TRUE(FDialogs.Take().empty());
  // The dialog opens where the dropped file was.
  form.Button1->click();
  EXPECT_EQ(FDialogs.LastRequest.InitialFolder.toStdString(), FFolder.Path().string());
  FDialogs.Take();

  // Only a single .dbf is taken.
  EXPECT_FALSE(Drop(form, {FFolder.Write("note.txt", "testo")}));
  EXPECT_FALSE(Drop(form, {path, path}));
  // A .dbf that is no table: the reader's message, the label as it was.
  ASSERT_TRUE(Drop(form, {FFolder.Write("rotto.DBF", "not a table")}));
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].Kind, dkError);
  EXPECT_EQ(shown[0].Caption, kApplicationTitle);
  EXPECT_EQ(form.Label12->text().toStdString(), path);
  // An empty table: the dialog's message.
  ASSERT_TRUE(Drop(form, {WriteTable("vuota.dbf", TDbfBuilder(0x03).Field("A", 'C', 3))}));
  EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{
                                 {dkMessage, kApplicationTitle, "Il file da importare è vuoto."}}));
}

// A table whose memo file is missing: the window asks before the open makes
// an empty one; No leaves the table closed and nothing made.
TEST_F(TFormTest, AMissingMemoFileIsMadeOnlyWhenTheUserSaysSo) {
  TForm1& form = Start(kOneProfile);
  const std::string path = WriteTable(
      "note.dbf", TDbfBuilder(0x83).Field("ID", 'N', 3).Field("NOTA", 'M', 10).Record({"1", "1"}));
  const std::filesystem::path memo = FFolder.Path() / "note.dbt";
  const std::string question =
      "Il file memo \"note.dbt\" non esiste: i campi memo della tabella risulteranno vuoti. "
      "Aprire comunque la tabella?";
  const std::vector<TDialogRecord> asked = {{dkOpenFile, "Apri file .dbf", ""},
                                            {dkConfirm, kApplicationTitle, question}};
  FDialogs.ConfirmAnswer = false;
  ChooseFile(path);
  EXPECT_EQ(FDialogs.Take(), asked);
  EXPECT_FALSE(std::filesystem::exists(memo));
  EXPECT_FALSE(form.BitBtn3->isEnabled());
  EXPECT_NE(form.Label12->text().toStdString(), path);

  FDialogs.ConfirmAnswer = true;
  ChooseFile(path);
  EXPECT_EQ(FDialogs.Take(), asked);
  EXPECT_TRUE(std::filesystem::exists(memo));
  EXPECT_EQ(form.Label12->text().toStdString(), path);
}

// What the open read past is said when the file is chosen.
TEST_F(TFormTest, AMendedHeaderIsSaidWhenTheFileIsChosen) {
  Start(kOneProfile);
  std::string bytes = TwoRecords().Build();
  bytes.replace(10, 2, Le16(10));
  const std::string path = FFolder.Write("corta.dbf", bytes);
  ChooseFile(path);
  const std::vector<TDialogRecord> shown = FDialogs.Take();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[1].Kind, dkMessage);
  EXPECT_TRUE(shown[1].Text.starts_with("The header's record length 10 is one byte short"))
      << shown[1].Text;
}

TEST_F(TFormTest, ADropOnTheServerPageRunsSorgentesEntryCheck) {
  TForm1& form = Start("");
  ASSERT_TRUE(Drop(form, {WriteTable("clienti.dbf", TwoRecords())}));
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
  EXPECT_EQ(FDialogs.Take(), (std::vector<TDialogRecord>{{dkMessage, kApplicationTitle,
                                                          "Nessuna connessione a database."}}));
  EXPECT_TRUE(form.BitBtn3->isEnabled());
}

}  // namespace
}  // namespace varkelo::test
