// The migration dialog's handlers: the profile and its test, the source and
// the plan, the run with its rows and bars, the stop and the resume, the end
// with its summary and report, and closing.
#include "app/migration_dialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <algorithm>
#include <fstream>

#include "app/control_names.h"
#include "app/dialogs/guarded.h"
#include "app/migration_texts.h"
#include "app/utf8_text.h"
#include "sql/families/family_registry.h"
#include "transfer/migration/migration_sync.h"
#include "transfer/run/run_pace.h"

namespace varkelo {

namespace {

// Often enough to look continuous; rarely enough that drawing costs the run
// nothing.
constexpr auto kRefreshInterval = std::chrono::milliseconds(33);

constexpr const char* kStopAndCloseQuestion =
    "È in corso una migrazione. Interromperla e chiudere?";

QString Joined(const std::vector<TMessage>& messages) {
  QStringList texts;
  for (const TMessage& message : messages) texts.push_back(Text(message));
  return texts.join("; ");
}

// A bar's range and value for counts that may pass what an int holds.
void ShowCount(QProgressBar* bar, std::int64_t done, std::int64_t total) {
  constexpr std::int64_t kSteps = 1000;
  bar->setRange(0, kSteps);
  bar->setValue(total > 0 ? static_cast<int>(std::min(done, total) * kSteps / total) : 0);
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

}  // namespace

TMigrationDialog::TMigrationDialog(TDialogService& dialogs, TImportSession& session,
                                   const TSourceFolder& sourceFolder, QWidget* parent)
    : QDialog(parent), FDialogs(dialogs), FSession(session), FSourceFolder(sourceFolder) {
  CreateControls();
  Wire();
  FRefreshTimer.setInterval(kRefreshInterval);
  Guarded(FDialogs, [this] { FillProfiles(); });
  ShowButtons();
}

TMigrationDialog::~TMigrationDialog() = default;

template <typename THandler>
void TMigrationDialog::OnClick(QPushButton* button, THandler handler) {
  connect(button, &QPushButton::clicked, this, [this, handler] {
    Guarded(FDialogs, [&] { (this->*handler)(); });
    ShowButtons();
  });
}

void TMigrationDialog::Wire() {
  OnClick(TestButton, &TMigrationDialog::TestButtonClick);
  OnClick(FolderButton, &TMigrationDialog::FolderButtonClick);
  OnClick(DatabaseButton, &TMigrationDialog::DatabaseButtonClick);
  OnClick(StartButton, &TMigrationDialog::StartButtonClick);
  OnClick(StopButton, &TMigrationDialog::StopButtonClick);
  OnClick(ResumeButton, &TMigrationDialog::ResumeButtonClick);
  OnClick(VerifyButton, &TMigrationDialog::VerifyButtonClick);
  OnClick(SyncButton, &TMigrationDialog::SyncButtonClick);
  OnClick(SaveButton, &TMigrationDialog::SaveButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ProfileBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    Guarded(FDialogs, [&] { ProfileChosen(index); });
    ShowButtons();
  });
  // The plan follows the options that shape it.
  for (QCheckBox* box : {TypedBox, IndexesBox, DeletedBox}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!FSource.isEmpty()) Guarded(FDialogs, [this] { Plan(); });
      ShowButtons();
    });
  }
  connect(&FRefreshTimer, &QTimer::timeout, this,
          [this] { Guarded(FDialogs, [this] { Refresh(); }); });
}

// --- The profile

// The window's list as it is in memory, a profile being edited there posted
// first; the list's current profile chosen.
void TMigrationDialog::FillProfiles() {
  TProfileStore& profiles = FSession.Profiles();
  if (!profiles.Active()) return;
  profiles.Table().CheckBrowseMode();
  FProfiles = profiles.Entries();
  const QSignalBlocker quiet(ProfileBox);
  ProfileBox->clear();
  for (const TProfileEntry& entry : FProfiles)
    ProfileBox->addItem(Text(entry.Description) + " (" + Text(entry.Kind) + ")");
  if (FProfiles.empty()) {
    FRefusal = TMessage(miNoConnection);
    SetCaption(RefusalLabel, Text(*FRefusal));
    return;
  }
  const auto current = std::find_if(FProfiles.begin(), FProfiles.end(),
                                    [](const TProfileEntry& entry) { return entry.Current; });
  const int chosen = current == FProfiles.end() ? 0 : static_cast<int>(current - FProfiles.begin());
  ProfileBox->setCurrentIndex(chosen);
  ProfileChosen(chosen);
}

// Choosing here chooses in the window's list, which applies the profile to
// the session's connection.
void TMigrationDialog::ProfileChosen(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= FProfiles.size()) return;
  FSession.Profiles().Choose(index + 1);
  const std::string& kind = FProfiles[static_cast<std::size_t>(index)].Kind;
  FRefusal = MigrationRefusal(kind);
  const TServerFamily* family = ServerFamilyOf(kind);
  FSyncs = !FRefusal && family != nullptr && CanSyncMigration(*family);
  SetCaption(RefusalLabel, FRefusal ? Text(*FRefusal) : QString());
  if (!FSource.isEmpty()) Plan();
}

void TMigrationDialog::TestButtonClick() {
  const TConnectionTestResult result = FSession.TestConnection();
  if (result.Succeeded)
    FDialogs.InformationDialog(Text(result.Caption), Text(result.Text));
  else
    FDialogs.ErrorDialog(Text(result.Caption), Text(result.Text));
}

// --- The source and the plan

void TMigrationDialog::FolderButtonClick() {
  const std::optional<QString> chosen =
      FDialogs.OpenFileName({.Title = "Scegli la cartella delle tabelle",
                             .Choice = fcFolder,
                             .Filters = {},
                             .DefaultSuffix = {},
                             .InitialFolder = FSourceFolder.Folder()});
  if (!chosen) return;
  FSourceFolder.RememberFolder(*chosen);
  SourceChosen(*chosen);
}

void TMigrationDialog::DatabaseButtonClick() {
  const std::optional<QString> chosen = FDialogs.OpenFileName(
      {.Title = "Apri database .dbc",
       .Filters = {"Database Visual FoxPro (*.dbc *.DBC)", "Tutti i files (*)"},
       .DefaultSuffix = "dbc",
       .InitialFolder = FSourceFolder.Folder()});
  if (!chosen) return;
  FSourceFolder.Remember(*chosen);
  SourceChosen(*chosen);
}

void TMigrationDialog::SourceChosen(const QString& path) {
  FSource = path;
  SetCaption(SourceLabel, path);
  SourceLabel->setToolTip(path);
  Plan();
}

TRunOptions TMigrationDialog::Options() const {
  TRunOptions options = MigrateDefaults();
  options.Sources = {Bytes(FSource)};
  options.Columns = TypedBox->isChecked() ? ctTyped : ctPlain;
  options.Indexes = IndexesBox->isChecked();
  options.ForeignKeys = ForeignKeysBox->isChecked();
  options.IncludeDeleted = DeletedBox->isChecked();
  options.Empty = EmptyBox->isChecked();
  options.Jobs = static_cast<std::size_t>(JobsBox->value());
  return options;
}

void TMigrationDialog::Plan() {
  FPlan.reset();
  FReport.reset();
  SummaryLabel->clear();
  PlanTable->setRowCount(0);
  FRows.clear();
  if (FRefusal || FSource.isEmpty()) return;
  const std::string kind = FProfiles[static_cast<std::size_t>(ProfileBox->currentIndex())].Kind;
  try {
    FPlan = DraftMigration(Options(), *ServerFamilyOf(kind), TFormatSettings::FromLocale());
  } catch (const std::exception& error) {
    // Named with the source unless the message names it already.
    QString message = ExceptionMessage(error);
    if (!message.contains(FSource)) message = FSource + ": " + message;
    SetCaption(SummaryLabel, message);
    FDialogs.ErrorDialog("Errore", message);
    return;
  }
  ShowPlan();
}

void TMigrationDialog::ShowPlan() {
  const std::vector<TPlannedTable>& tables = FPlan->Tables;
  PlanTable->setRowCount(static_cast<int>(tables.size()));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TPlannedTable& table = tables[i];
    const int row = static_cast<int>(i);
    const QString file = table.Source.empty() ? Text(table.Container) : Text(table.Source);
    auto* fileCell = Cell(QFileInfo(file).fileName());
    fileCell->setToolTip(file);
    PlanTable->setItem(row, pcFile, fileCell);
    PlanTable->setItem(row, pcTable, Cell(Text(table.Name)));
    PlanTable->setItem(row, pcRecords, Cell(QString::number(table.RecordCount), Qt::AlignRight));
    PlanTable->setItem(row, pcState, Cell(QString()));
    if (!table.Problems.empty()) SetState(i, "errore: " + Joined(table.Problems));
    FRows[table.Name] = i;
  }
  if (FPlan->Refusal) SetCaption(SummaryLabel, Text(*FPlan->Refusal));
}

void TMigrationDialog::SetState(std::size_t row, const QString& state) {
  QTableWidgetItem* item = PlanTable->item(static_cast<int>(row), pcState);
  // A message of several lines goes on the row's one line.
  const QString line = state.simplified();
  if (item == nullptr || item->text() == line) return;
  item->setText(line);
  item->setToolTip(state);
}

void TMigrationDialog::ShowButtons() {
  const bool running = Running();
  const bool canStart = !running && !FRefusal && FPlan && !FPlan->Refusal;
  RefusalLabel->setVisible(FRefusal.has_value());
  StartButton->setVisible(!FRefusal && !running);
  StartButton->setEnabled(canStart);
  VerifyButton->setVisible(!FRefusal);
  VerifyButton->setEnabled(canStart);
  SyncButton->setVisible(!FRefusal);
  SyncButton->setEnabled(canStart && FSyncs);
  StopButton->setVisible(running);
  StopButton->setEnabled(running && !FWorker->StopRequested());
  ResumeButton->setVisible(canStart && FTask == mtMigrate && FReport &&
                           (FReport->Stopped || !FReport->AllMatched()));
  SaveButton->setEnabled(!running && FReport.has_value());
  for (QWidget* control : std::initializer_list<QWidget*>{
           ProfileBox, TestButton, FolderButton, DatabaseButton, TypedBox, IndexesBox,
           ForeignKeysBox, DeletedBox, EmptyBox, JobsBox})
    control->setEnabled(!running);
  QPushButton* preferred = ResumeButton->isVisible()                              ? ResumeButton
                           : StartButton->isEnabled() && StartButton->isVisible() ? StartButton
                           : running                                              ? StopButton
                                                                                  : CloseButton;
  preferred->setDefault(true);
}

// --- The run

void TMigrationDialog::Start(TMigrationTask task, bool resume) {
  if (!FPlan || FRefusal) return;
  TRunOptions options = Options();
  // Going on from what the server holds: never emptied again. A
  // verification or a sync empties nothing either.
  if (resume || task != mtMigrate) options.Empty = false;
  options.Resume = resume;
  FSession.ApplyCurrentProfile();
  FReport.reset();
  SummaryLabel->clear();
  for (std::size_t i = 0; i < FPlan->Tables.size(); ++i)
    if (FPlan->Tables[i].Problems.empty()) SetState(i, "in attesa");
  ShowCount(OverallBar, 0, 1);
  TimeLeftLabel->clear();
  FStart = std::chrono::steady_clock::now();
  FTask = task;
  FWorker = std::make_unique<TMigrationWorker>(
      task, *FPlan, options, FSession.Connection().Settings(), TFormatSettings::FromLocale());
  FRefreshTimer.start();
}

void TMigrationDialog::StopButtonClick() {
  if (FWorker) FWorker->RequestStop();
}

void TMigrationDialog::Refresh() {
  if (!FWorker) return;
  const bool finished = FWorker->Finished();
  TMigrationNews news = FWorker->TakeNews();
  if (news.Progress) ShowProgress(*news.Progress);
  for (const auto& [table, report] : news.Tables) SetState(table, OutcomeState(report, FTask));
  if (finished) Finish();
}

void TMigrationDialog::ShowProgress(const TMigrationProgress& progress) {
  for (const TTableInFlight& table : progress.InFlight) {
    const auto row = FRows.find(table.Table);
    if (row != FRows.end()) SetState(row->second, StepState(table));
  }
  ShowCount(OverallBar, progress.RecordsDone, progress.RecordsTotal);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  const std::optional<TMessage> left =
      TimeLeftText({progress.RecordsDone, progress.RecordsTotal, progress.RecordsDone, seconds});
  SetCaption(TimeLeftLabel, left ? Text(*left) : QString());
}

void TMigrationDialog::Finish() {
  FRefreshTimer.stop();
  const std::unique_ptr<TMigrationWorker> worker = std::move(FWorker);
  TimeLeftLabel->clear();
  if (worker->Failure()) {
    // Refused before anything was sent: the rows stay as planned.
    for (std::size_t i = 0; i < FPlan->Tables.size(); ++i)
      if (FPlan->Tables[i].Problems.empty()) SetState(i, QString());
    SetCaption(SummaryLabel, Text(*worker->Failure()));
    ShowButtons();
    if (FCloseRequested) {
      close();
      return;
    }
    FDialogs.ErrorDialog("Errore", Text(*worker->Failure()));
    return;
  }
  FReport = worker->Report();
  for (std::size_t i = 0; i < FReport->Tables.size(); ++i)
    SetState(i, OutcomeState(FReport->Tables[i], FTask));
  if (!FReport->Stopped) ShowCount(OverallBar, 1, 1);
  SetCaption(SummaryLabel, SummaryText(*FReport, FTask));
  ShowButtons();
  if (FCloseRequested) close();
}

void TMigrationDialog::SaveButtonClick() {
  if (!FReport) return;
  const std::optional<QString> chosen =
      FDialogs.OpenFileName({.Title = "Salva rapporto",
                             .Choice = fcSaveFile,
                             .Filters = {"Rapporto JSON (*.json)", "Tutti i files (*)"},
                             .DefaultSuffix = "json",
                             .InitialFolder = FSourceFolder.Folder()});
  if (!chosen) return;
  std::ofstream file(Bytes(*chosen), std::ios::binary | std::ios::trunc);
  file << MigrationReportJson(*FReport, ItalianMessages());
  file.close();
  if (!file) FDialogs.ErrorDialog("Errore", "Impossibile scrivere il rapporto " + *chosen + ".");
}

// --- Closing

void TMigrationDialog::reject() {
  if (!Running()) {
    QDialog::reject();
    return;
  }
  if (FCloseRequested || !FDialogs.Confirm(kStopAndCloseQuestion)) return;
  FCloseRequested = true;
  FWorker->RequestStop();
  ShowButtons();
}

void TMigrationDialog::closeEvent(QCloseEvent* event) {
  if (!Running()) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  reject();
}

}  // namespace varkelo
