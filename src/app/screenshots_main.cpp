// varkelo-screenshots FOLDER TABLE.dbf [SERVERS.csv RUN_TABLE.dbf]: shows
// each page of the wizard window with sample profiles and the given table and
// writes one PNG per page (and one of the about box and one of the file
// dialog) into FOLDER, so anyone can look at what the window shows. Dialogs
// are answered without being shown: the file dialog with the table, the rest
// are printed. Given a connection list and a larger table, it also pictures
// a run into the list's first profile: in progress with "Interrompi",
// stopped with "Riprendi", and ended; then the migration dialog over the
// larger table's folder: its plan, its run in progress, its end, and a
// verification and a sync after it.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/application_setup.h"
#include "app/dialogs/dialog_service.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/migration_dialog.h"
#include "sql/families/family_registry.h"

namespace varkelo {
namespace {

class TScriptedDialogs : public TDialogService {
 public:
  explicit TScriptedDialogs(QString table) : FTable(std::move(table)) {}
  void ShowMessage(const QString& text) override { Print("message", text); }
  void ErrorDialog(const QString& caption, const QString& text) override { Print(caption, text); }
  void InformationDialog(const QString& caption, const QString& text) override {
    Print(caption, text);
  }
  bool Confirm(const QString& text) override {
    Print("confirm", text);
    return false;
  }
  std::optional<QString> OpenFileName(const TOpenFileRequest& /*request*/) override {
    return FTable;
  }
  void OpenUrl(const QUrl& /*url*/) override {}

 private:
  static void Print(const QString& caption, const QString& text) {
    QTextStream(stderr) << caption << ": " << text << "\n";
  }
  QString FTable;
};

bool Save(QWidget& widget, const QDir& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = folder.filePath(name);
  if (!widget.grab().save(path)) {
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
  }
  QTextStream(stdout) << path << "\n";
  return true;
}

bool PagePictures(const QDir& folder, const QString& table, const QString& statePath) {
  QTemporaryDir scratch;
  const std::string servers = scratch.filePath("servers.csv").toStdString();
  // A profile of each of the first two families, with the family's first kind name.
  const auto families = ServerFamilies();
  std::ofstream(servers) << "descr,host,port,user,pass,database,dbtype\n"
                         << "Varkelo locale,127.0.0.1,5432,varkelo,segreto,varkelo,"
                         << families[0]->KindNames().front() << "\n"
                         << "Gestionale,srv-dati\\SQLEXPRESS,0,sa,segreto,gestione,"
                         << families[1]->KindNames().front() << "\n";
  TScriptedDialogs dialogs(table);
  TForm1 form(dialogs, {servers, statePath});
  form.show();
  bool saved = Save(form, folder, "1-server.png");
  form.BitBtn1->click();
  form.Button1->click();
  saved = Save(form, folder, "2-sorgente.png") && saved;
  form.BitBtn3->click();
  form.Edit1->setText("clienti");
  form.CheckBox1->setChecked(true);
  saved = Save(form, folder, "3-destinazione.png") && saved;
  form.BitBtn5->click();
  saved = Save(form, folder, "4-importazione.png") && saved;
  form.Form2().show();
  saved = Save(form.Form2(), folder, "5-informazioni.png") && saved;
  form.Form2().hide();
  return saved;
}

// The window's own file dialog, as the window asks for it, opened in the
// table's folder.
bool FileDialogPicture(const QDir& folder, const QString& table) {
  QWidget owner;
  owner.resize(688, 501);
  owner.show();
  TQtDialogService dialogs;
  dialogs.SetParent(&owner);
  bool saved = false;
  QTimer::singleShot(300, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    saved = Save(*dialog, folder, "6-apri-file.png");
    dialog->close();
  });
  dialogs.OpenFileName({.Title = "Apri file .dbf",
                        .Filters = {"dBase (*.dbf *.DBF)", "Tutti i files (*)"},
                        .DefaultSuffix = "dbf",
                        .InitialFolder = QFileInfo(table).absolutePath()});
  return saved;
}

// A run into the list's first profile: pictured at a third, stopped at half,
// pictured stopped, resumed and pictured at its end.
bool RunPictures(const QDir& folder, const std::string& servers, const QString& table,
                 const QString& statePath) {
  TScriptedDialogs dialogs(table);
  TForm1 form(dialogs, {servers, statePath});
  form.show();
  form.BitBtn1->click();
  form.Button1->click();
  form.BitBtn3->click();
  form.Edit1->setText("clienti_immagini");
  form.CheckBox1->setChecked(true);
  form.BitBtn5->click();
  const int total = form.ProgressBar1->maximum();
  bool inProgress = false;
  const QMetaObject::Connection watch =
      QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        if (!inProgress && value >= total / 3)
          inProgress = Save(form, folder, "7-import-in-corso.png");
        if (value >= total / 2 && form.StopButton->isEnabled()) form.StopButton->click();
      });
  form.BitBtn7->click();
  QObject::disconnect(watch);
  bool saved = Save(form, folder, "8-import-interrotto.png") && inProgress;
  form.ResumeButton->click();
  return Save(form, folder, "9-import-terminato.png") && saved;
}

// Events let through until `done` holds or a minute has gone.
template <typename TCondition>
bool WaitFor(TCondition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// The migration dialog over the folder of tables, into the list's first
// profile: its plan, its run at a third, its end, then a verification and
// a sync of what it moved.
bool MigrationPictures(const QDir& folder, const std::string& servers, const QString& tables,
                       const QString& statePath) {
  TScriptedDialogs dialogs(tables);
  TForm1 form(dialogs, {servers, statePath});
  form.show();
  form.MenuItem5->trigger();
  auto* dialog = form.findChild<TMigrationDialog*>();
  if (dialog == nullptr) return false;
  dialog->FolderButton->click();
  bool saved = Save(*dialog, folder, "10-migrazione-piano.png");
  dialog->StartButton->click();
  const QProgressBar* bar = dialog->OverallBar;
  saved = WaitFor([&] { return bar->value() >= bar->maximum() / 3 || !dialog->Running(); }) &&
          Save(*dialog, folder, "11-migrazione-in-corso.png") && saved;
  saved = WaitFor([&] { return !dialog->Running(); }) &&
          Save(*dialog, folder, "12-migrazione-terminata.png") && saved;
  dialog->VerifyButton->click();
  saved = WaitFor([&] { return !dialog->Running(); }) &&
          Save(*dialog, folder, "13-migrazione-verifica.png") && saved;
  dialog->SyncButton->click();
  saved = WaitFor([&] { return !dialog->Running(); }) &&
          Save(*dialog, folder, "14-migrazione-sincronizzata.png") && saved;
  dialog->close();
  return saved;
}

}  // namespace
}  // namespace varkelo

int main(int argc, char* argv[]) {
  using namespace varkelo;
  QApplication application(argc, argv);
  SetUpApplication(application);
  if (argc != 3 && argc != 5) {
    QTextStream(stderr)
        << "usage: varkelo-screenshots FOLDER TABLE.dbf [SERVERS.csv RUN_TABLE.dbf]\n";
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    QTextStream(stderr) << "cannot create " << folder.path() << "\n";
    return 1;
  }
  // The folder the file dialog remembers stays with the pictures' run.
  QTemporaryDir state;
  const QString statePath = state.filePath("varkelo.conf");
  const QString table = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  bool saved = PagePictures(folder, table, statePath);
  saved = FileDialogPicture(folder, table) && saved;
  if (argc == 5) {
    const QFileInfo runTable(QString::fromLocal8Bit(argv[4]));
    saved = RunPictures(folder, argv[3], runTable.absoluteFilePath(), statePath) && saved;
    saved = MigrationPictures(folder, argv[3], runTable.absolutePath(), statePath) && saved;
  }
  return saved ? 0 : 1;
}
