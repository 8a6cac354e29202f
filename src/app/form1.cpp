// The wizard's handlers: start-up, navigation and the entry checks of the
// pages, the import preparation, the reset, the file selection (by the dialog
// or by a drop), the connection test, the keyboard's Enter and ending the
// application. The copy run is in form1_run.cpp.
#include "app/form1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/control_names.h"
#include "app/dialogs/guarded.h"
#include "app/form2.h"
#include "app/migration_dialog.h"
#include "app/utf8_text.h"

namespace varkelo {

namespace {

// A single local .dbf file, as a file manager drags it.
std::optional<QString> DroppedTable(const QMimeData& data) {
  if (!data.hasUrls() || data.urls().size() != 1) return std::nullopt;
  const QUrl& url = data.urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  const QString path = url.toLocalFile();
  if (QFileInfo(path).suffix().compare("dbf", Qt::CaseInsensitive) != 0) return std::nullopt;
  return path;
}

}  // namespace

TForm1::TForm1(TDialogService& dialogs, TForm1Settings settings, QWidget* parent)
    : QMainWindow(parent),
      FDialogs(dialogs),
      FSettings(std::move(settings)),
      FSourceFolder(FSettings.StatePath) {
  if (FSettings.ServersPath.empty()) FSettings.ServersPath = DefaultServersPath();
  Datasource1.SetDataSet(&FSession.Source());
  Datasource2.SetDataSet(&FSession.Profiles().Table());
  CreateControls();
  Wire();
  FForm2 = std::make_unique<TForm2>(FDialogs, this);
  Guarded(FDialogs, [this] { FormCreate(); });
}

TForm1::~TForm1() {
  if (!FClosed) {
    try {
      FSession.Close();
    } catch (const std::exception&) {
      // Nothing is left to show it on.
    }
  }
}

template <typename THandler>
void TForm1::Dispatch(THandler&& handler) {
  Guarded(FDialogs, std::forward<THandler>(handler));
  // Hidden, too, while a run goes, since the session cannot resume then.
  ResumeButton->setVisible(FSession.CanResume() && !FRunning);
}

template <typename TSignalSender, typename TSignal>
void TForm1::OnEvent(TSignalSender* sender, TSignal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this, [this, handler] { Dispatch([&] { (this->*handler)(); }); });
}

void TForm1::Wire() {
  OnEvent(BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
  OnEvent(BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
  OnEvent(BitBtn3, &QPushButton::clicked, &TForm1::BitBtn3Click);
  OnEvent(BitBtn4, &QPushButton::clicked, &TForm1::BitBtn4Click);
  OnEvent(BitBtn5, &QPushButton::clicked, &TForm1::BitBtn5Click);
  OnEvent(BitBtn6, &QPushButton::clicked, &TForm1::BitBtn6Click);
  OnEvent(BitBtn7, &QPushButton::clicked, &TForm1::BitBtn7Click);
  OnEvent(BitBtn8, &QPushButton::clicked, &TForm1::BitBtn8Click);
  OnEvent(BitBtn9, &QPushButton::clicked, &TForm1::BitBtn9Click);
  OnEvent(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  OnEvent(Button2, &QPushButton::clicked, &TForm1::Button2Click);
  OnEvent(Button3, &QPushButton::clicked, &TForm1::Button3Click);
  OnEvent(ResumeButton, &QPushButton::clicked, &TForm1::ResumeButtonClick);
  OnEvent(StopButton, &QPushButton::clicked, &TForm1::StopButtonClick);
  OnEvent(MenuItem3, &QAction::triggered, &TForm1::MenuItem3Click);
  OnEvent(MenuItem4, &QAction::triggered, &TForm1::MenuItem4Click);
  OnEvent(MenuItem5, &QAction::triggered, &TForm1::MenuItem5Click);
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [this](int index) { Dispatch([&] { PageShown(index); }); });
  TDelimitedTable& dbsrv = FSession.Profiles().Table();
  dbsrv.AfterScroll = [this](TDataSet&) { dbsrvAfterScroll(); };
  dbsrv.AfterInsert = [this](TDataSet&) { dbsrvAfterInsert(); };
}

// --- Start-up and navigation

void TForm1::FormCreate() {
  ShowPage(TabSheet1);
  FSession.OpenProfiles(FSettings.ServersPath);
}

void TForm1::ShowPage(QWidget* page) {
  PageControl1->setCurrentWidget(page);
}

// Every change of the shown page runs the check of the page shown now, also
// when the change comes from inside another check.
void TForm1::PageShown(int index) {
  QWidget* page = PageControl1->widget(index);
  if (page == TabSheet2) {
    TabSheet2Show();
  } else if (page == TabSheet3) {
    TabSheet3Show();
  } else if (page == TabSheet4) {
    TabSheet4Show();
  }
}

void TForm1::TabSheet2Show() {
  if (FSession.Profiles().Count() == 0) FDialogs.ShowMessage(Text(miNoConnection));
}

bool TForm1::TabSheet3Show() {
  if (FSession.SourceChosen()) {
    // The table's name is what the page asks for.
    if (PageControl1->currentWidget() == TabSheet3) Edit1->setFocus();
    return false;
  }
  ShowPage(TabSheet2);
  FDialogs.ErrorDialog("Errore", Text(miNoSource));
  return true;
}

void TForm1::TabSheet4Show() {
  if (TabSheet3Show()) return;
  BitBtn5Click();
}

void TForm1::BitBtn1Click() {
  if (FSession.Profiles().Count() > 0) {
    ShowPage(TabSheet2);
  } else {
    FDialogs.ShowMessage(Text(miNoConnection));
  }
}

// --- Import preparation and reset

void TForm1::BitBtn5Click() {
  BitBtn9->setEnabled(false);
  TImportPreparation preparation;
  try {
    TRunOptions options = WindowDefaults();
    options.TableName = Bytes(Edit1->text());
    options.CreateTable = CheckBox2->isChecked();
    options.Empty = CheckBox1->isChecked();
    preparation = FSession.PrepareImport(options);
  } catch (const EPreparationError& refusal) {
    Memo2->clear();
    FDialogs.ErrorDialog("Errore", ExceptionMessage(refusal));
    ShowPage(TabSheet3);
    return;
  }
  Memo2->setPlainText(preparation.Script ? Lines(*preparation.Script) : QString());
  BitBtn7->setEnabled(true);
  Memo3->clear();
  for (const TMessage& line : preparation.Summary) Memo3->appendPlainText(Text(line));
  ShowPage(TabSheet4);
}

void TForm1::Button2Click() {
  const auto script = FSession.DestinationScript(Bytes(Edit1->text()));
  Memo2->setPlainText(script ? Lines(*script) : QString());
}

void TForm1::BitBtn9Click() {
  BitBtn9->setEnabled(false);
  ShowPage(TabSheet1);
  FOpenDialog1FileName.clear();
  FSession.CloseSource();
  SetCaption(Label12, "File");
  Edit1->clear();
  Edit2->clear();
  Memo3->clear();
}

// --- Source file

void TForm1::Button1Click() {
  const std::optional<QString> chosen =
      FDialogs.OpenFileName({.Title = "Apri file .dbf",
                             .Filters = {"dBase (*.dbf *.DBF)", "Tutti i files (*)"},
                             .DefaultSuffix = "dbf",
                             .InitialFolder = FSourceFolder.Folder()});
  if (!chosen) return;
  OpenSourceFile(*chosen);
}

void TForm1::OpenSourceFile(const QString& path) {
  FSourceFolder.Remember(path);
  FOpenDialog1FileName = path;
  // The open would make an empty memo file for a table whose memo file is
  // missing: the user decides first, and No leaves the table closed.
  bool refused = false;
  FSession.Source().SetOnMemoMissing([this, &refused](const std::string& memoFile) {
    refused = !FDialogs.Confirm(Text(TMessage(miMemoFileMissing, {memoFile})));
    return !refused;
  });
  std::int64_t records = 0;
  try {
    records = FSession.OpenSource(Bytes(path), saShared);
  } catch (...) {
    FSession.Source().SetOnMemoMissing(nullptr);
    if (refused) return;
    throw;
  }
  FSession.Source().SetOnMemoMissing(nullptr);
  // What the open read past is said once, as the file is chosen; the status
  // strip keeps its own texts.
  for (const std::string& warning : FSession.Source().OpenWarnings())
    FDialogs.ShowMessage(Text(warning));
  ProgressBar1->setRange(0, static_cast<int>(std::clamp<std::int64_t>(records, 1, INT32_MAX)));
  ProgressBar1->setValue(0);
  BitBtn3->setEnabled(FSession.SourceChosen());
  if (records == 0) FDialogs.ShowMessage(Text(miEmptySource));
  SetCaption(Label12, path);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!FRunning && DroppedTable(*event->mimeData())) event->acceptProposedAction();
}

// The file goes where the dialog's would: Sorgente with its entry check, then
// the same opening with its messages.
void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = DroppedTable(*event->mimeData());
  if (FRunning || !path) return;
  event->acceptProposedAction();
  Dispatch([&] {
    ShowPage(TabSheet2);
    OpenSourceFile(*path);
  });
}

// --- The keyboard

// Enter that no control took presses the shown page's default button, as in
// a dialog.
void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    for (QPushButton* button : PageControl1->currentWidget()->findChildren<QPushButton*>()) {
      if (!button->isDefault()) continue;
      if (button->isEnabled() && button->isVisible()) button->click();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

// --- Connection profiles

void TForm1::dbsrvAfterScroll() {
  FSession.ApplyCurrentProfile();
}

void TForm1::dbsrvAfterInsert() {
  FSession.Profiles().InitNewProfile();
  DBEdit1->setFocus();
}

void TForm1::BitBtn8Click() {
  const TConnectionTestResult result = FSession.TestConnection();
  if (result.Succeeded) {
    FDialogs.InformationDialog(Text(result.Caption), Text(result.Text));
  } else {
    FDialogs.ErrorDialog(Text(result.Caption), Text(result.Text));
    Edit1->clear();
  }
}

void TForm1::SetStatus(const QString& text) {
  SetCaption(FMsgCaption, text);
}

// --- Menu and ending

void TForm1::MenuItem3Click() {
  FForm2->exec();
}

void TForm1::MenuItem5Click() {
  if (FRunning) {
    FDialogs.ShowMessage("Attendere la fine dell'import in corso.");
    return;
  }
  auto* dialog = new TMigrationDialog(FDialogs, FSession, FSourceFolder, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

// The end takes effect once control is back in the event loop, and never
// while a run's loop is still inside it.
void TForm1::MenuItem4Click() {
  if (FRunning) {
    AskToStopAndQuit();
    return;
  }
  FQuitRequested = true;
  QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    event->ignore();
    AskToStopAndQuit();
    return;
  }
  // The list is written back, the source closed, the connection closed; a
  // failure there is shown before the window goes.
  Guarded(FDialogs, [this] { FSession.Close(); });
  FClosed = true;
  FForm2->close();
  event->accept();
}

}  // namespace varkelo
