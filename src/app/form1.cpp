// The wizard's handlers: start-up, navigation and the entry checks of the
// pages, the import preparation, the reset, the file selection, the connection
// test, the copy run and ending the application.
#include "app/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "app/control_names.h"
#include "app/dialogs/guarded.h"
#include "app/form2.h"
#include "transfer/run_summary.h"

namespace varkelo {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text) {
  return text.toUtf8().toStdString();
}

QString Lines(const std::vector<std::string>& lines) {
  QStringList all;
  for (const std::string& line : lines) all.push_back(Text(line));
  return all.join('\n');
}

}  // namespace

TForm1::TForm1(TDialogService& dialogs, TForm1Settings settings, QWidget* parent)
    : QMainWindow(parent), FDialogs(dialogs), FSettings(std::move(settings)) {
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

template <typename TSignalSender, typename TSignal>
void TForm1::OnEvent(TSignalSender* sender, TSignal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { Guarded(FDialogs, [&] { (this->*handler)(); }); });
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
  OnEvent(MenuItem3, &QAction::triggered, &TForm1::MenuItem3Click);
  OnEvent(MenuItem4, &QAction::triggered, &TForm1::MenuItem4Click);
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [this](int index) { Guarded(FDialogs, [&] { PageShown(index); }); });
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
  if (FSession.Profiles().Count() == 0) FDialogs.ShowMessage(Text(kNoConnectionMessage));
}

bool TForm1::TabSheet3Show() {
  if (FSession.SourceChosen()) return false;
  ShowPage(TabSheet2);
  FDialogs.ErrorDialog("Errore", Text(kNoSourceMessage));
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
    FDialogs.ShowMessage(Text(kNoConnectionMessage));
  }
}

// --- Import preparation and reset

void TForm1::BitBtn5Click() {
  BitBtn9->setEnabled(false);
  TImportPreparation preparation;
  try {
    preparation = FSession.PrepareImport({.TableName = Bytes(Edit1->text()),
                                          .CreateTable = CheckBox2->isChecked(),
                                          .EmptyTable = CheckBox1->isChecked(),
                                          .Mode = cmExact});
  } catch (const EPreparationError& refusal) {
    Memo2->clear();
    FDialogs.ErrorDialog("Errore", ExceptionMessage(refusal));
    ShowPage(TabSheet3);
    return;
  }
  Memo2->setPlainText(preparation.Script ? Lines(*preparation.Script) : QString());
  BitBtn7->setEnabled(true);
  Memo3->clear();
  for (const std::string& line : preparation.Summary) Memo3->appendPlainText(Text(line));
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
                             .InitialFolder = "/"});
  if (!chosen) return;
  FOpenDialog1FileName = *chosen;
  const std::int64_t records = FSession.OpenSource(Bytes(*chosen), saShared);
  ProgressBar1->setRange(0, static_cast<int>(std::clamp<std::int64_t>(records, 1, INT32_MAX)));
  ProgressBar1->setValue(0);
  BitBtn3->setEnabled(FSession.SourceChosen());
  if (records == 0) FDialogs.ShowMessage(Text(kEmptySourceMessage));
  SetCaption(Label12, *chosen);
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

// --- The copy run

void TForm1::SetStatus(const QString& text) {
  SetCaption(FMsgCaption, text);
}

void TForm1::AfterRunState() {
  PageControl1->setEnabled(true);
  BitBtn7->setEnabled(false);
  BitBtn6->setEnabled(false);
  BitBtn3->setEnabled(FSession.SourceChosen());
  BitBtn9->setEnabled(true);
}

void TForm1::BitBtn7Click() {
  PageControl1->setEnabled(false);
  FRunning = true;
  try {
    Button3Click();
  } catch (...) {
    // The window recovers: a new file choice and preparation are needed, so
    // the statements of this run are never sent again. What was committed
    // stays; the status keeps the last progress text.
    FRunning = false;
    AfterRunState();
    if (FQuitRequested) QTimer::singleShot(0, this, &QWidget::close);
    throw;
  }
  FRunning = false;
  SetStatus(Text(kRunCompleted));
  AfterRunState();
  if (FQuitRequested) QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::Button3Click() {
  TImportRunEvents events;
  events.OnStatement = [this](TStatementKind kind, const std::string& statement) {
    if (kind != skInsert) return;
    Memo1->setPlainText(Text(statement));
  };
  events.OnProgress = [this](std::int64_t done, std::int64_t total) {
    ProgressBar1->setValue(static_cast<int>(std::min<std::int64_t>(done, ProgressBar1->maximum())));
    SetStatus(Text(ProgressText(done, total)));
    QCoreApplication::processEvents();
  };
  FSession.Run(events);
  Memo3->appendPlainText(Text(kImportFinished));
  FDialogs.InformationDialog("Import", Text(kImportFinished));
}

// --- Menu and ending

void TForm1::MenuItem3Click() {
  FForm2->exec();
}

// The end takes effect once control is back in the event loop, and never
// while a run's loop is still inside it.
void TForm1::MenuItem4Click() {
  FQuitRequested = true;
  if (!FRunning) QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    FQuitRequested = true;
    event->ignore();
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
