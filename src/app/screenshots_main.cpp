// varkelo-screenshots FOLDER TABLE.dbf: shows each page of the wizard window
// with a sample profile and the given table and writes one PNG per page (and
// one of the about box) into FOLDER, so anyone can look at what the window
// shows. Dialogs are answered without being shown: the file dialog with the
// table, the rest are printed.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <fstream>

#include "app/dialogs/dialog_service.h"
#include "app/form1.h"
#include "app/form2.h"
#include "sql/server_family.h"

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

}  // namespace
}  // namespace varkelo

int main(int argc, char* argv[]) {
  using namespace varkelo;
  QApplication application(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);
  if (argc != 3) {
    QTextStream(stderr) << "usage: varkelo-screenshots FOLDER TABLE.dbf\n";
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    QTextStream(stderr) << "cannot create " << folder.path() << "\n";
    return 1;
  }
  QTemporaryDir scratch;
  const std::string servers = scratch.filePath("servers.csv").toStdString();
  // One profile of each family, with the family's first kind name.
  std::ofstream(servers) << "descr,host,port,user,pass,database,dbtype\n"
                         << "Varkelo locale,127.0.0.1,5432,varkelo,segreto,varkelo,"
                         << ServerFamily(sdPostgreSql).KindNames.front() << "\n"
                         << "Gestionale,srv-dati\\SQLEXPRESS,0,sa,segreto,gestione,"
                         << ServerFamily(sdMsSql).KindNames.front() << "\n";
  TScriptedDialogs dialogs(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
  TForm1 form(dialogs, {servers});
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
  return saved ? 0 : 1;
}
