// "Migrazione database": a whole folder or database container moved to the
// server in one run of the migration engine, beside the wizard. The profile
// comes from the window's own connection list (choosing one here chooses it
// there), the source through the file dialog and remembered folder of page
// Sorgente; the plan fills the table as soon as the source is chosen, each
// row's state follows its table through the run, and at the end the summary
// and the JSON report. "Verifica" and "Sincronizza" compare an earlier
// migration with the files, or bring it in line with them, over the same
// plan and rows. The run goes on threads of its own (migration_worker.h):
// this dialog's thread only shows what they report, at most about 30 times a
// second. It closes only when nothing runs, or after asking to stop the run.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/dialog_service.h"
#include "app/migration_worker.h"
#include "app/source_folder.h"
#include "transfer/import_session.h"
#include "transfer/migration/migration_plan.h"

namespace varkelo {

class TMigrationDialog : public QDialog {
  // For finding it among the window's children.
  Q_OBJECT

 public:
  // The plan table's columns.
  enum TPlanColumn { pcFile, pcTable, pcRecords, pcState, pcColumns };

  TMigrationDialog(TDialogService& dialogs, TImportSession& session,
                   const TSourceFolder& sourceFolder, QWidget* parent);
  ~TMigrationDialog() override;

  bool Running() const { return FWorker != nullptr; }
  // The last run's report; none before a run ends.
  const std::optional<TMigrationReport>& Report() const { return FReport; }

  QComboBox* ProfileBox;
  QPushButton* TestButton;
  // The engine's message for a profile whose kind takes no migration, shown
  // where the start button would be.
  QLabel* RefusalLabel;
  QLabel* SourceLabel;
  QPushButton* FolderButton;
  QPushButton* DatabaseButton;
  QCheckBox* TypedBox;
  QCheckBox* IndexesBox;
  QCheckBox* ForeignKeysBox;
  QCheckBox* DeletedBox;
  QCheckBox* EmptyBox;
  QSpinBox* JobsBox;
  QTableWidget* PlanTable;
  QProgressBar* OverallBar;
  QLabel* TimeLeftLabel;
  QLabel* SummaryLabel;
  QPushButton* SaveButton;
  QPushButton* VerifyButton;
  QPushButton* SyncButton;
  QPushButton* StartButton;
  QPushButton* StopButton;
  QPushButton* ResumeButton;
  QPushButton* CloseButton;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void CreateControls();
  void Wire();
  // Runs a handler inside the standard error report's guard.
  template <typename THandler>
  void OnClick(QPushButton* button, THandler handler);

  // The profile and the source.
  void FillProfiles();
  void ProfileChosen(int index);
  void TestButtonClick();
  void FolderButtonClick();
  void DatabaseButtonClick();
  void SourceChosen(const QString& path);
  TRunOptions Options() const;
  // The plan for the source and the options, shown in the table; the rows
  // cleared, and the refusal shown, when there is none.
  void Plan();
  void ShowPlan();
  // Start, stop and resume go only where they can.
  void ShowButtons();

  // The run.
  void StartButtonClick() { Start(mtMigrate, false); }
  void ResumeButtonClick() { Start(mtMigrate, true); }
  void VerifyButtonClick() { Start(mtVerify, false); }
  void SyncButtonClick() { Start(mtSync, false); }
  void Start(TMigrationTask task, bool resume);
  void StopButtonClick();
  // The worker's news on the rows and bars; its end once it is over.
  void Refresh();
  void ShowProgress(const TMigrationProgress& progress);
  void Finish();
  void SaveButtonClick();
  void SetState(std::size_t row, const QString& state);

  TDialogService& FDialogs;
  TImportSession& FSession;
  const TSourceFolder& FSourceFolder;
  std::vector<TProfileEntry> FProfiles;
  std::optional<TMessage> FRefusal;
  // The chosen profile's kind has a sync's statements.
  bool FSyncs = false;
  QString FSource;
  std::optional<TMigrationPlan> FPlan;
  // The row of each destination table name, for the engine's progress.
  std::map<std::string, std::size_t> FRows;
  std::unique_ptr<TMigrationWorker> FWorker;
  // What the running or last run does.
  TMigrationTask FTask = mtMigrate;
  std::chrono::steady_clock::time_point FStart;
  std::optional<TMigrationReport> FReport;
  QTimer FRefreshTimer;
  bool FCloseRequested = false;
};

}  // namespace varkelo
