// The migration dialog's controls: captions with their mnemonics, accessible
// names, defaults of the options, and their places in a client area of
// 688 x 501 like the main window's.
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "app/control_names.h"
#include "app/migration_dialog.h"

namespace varkelo {

namespace {

constexpr int kClientWidth = 688;
constexpr int kClientHeight = 501;
constexpr int kMaxJobs = 64;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = Named(new QPushButton(caption, parent), name, caption);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* Option(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* box = Named(new QCheckBox(caption, parent), name, caption);
  box->setChecked(checked);
  return box;
}

QLabel* Caption(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = Named(new QLabel(caption, parent), name, caption);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

void TMigrationDialog::CreateControls() {
  setObjectName("MigrationDialog");
  setWindowTitle("Migrazione database");
  setAccessibleName("Migrazione database");
  resize(kClientWidth, kClientHeight);
  auto* layout = new QVBoxLayout(this);

  auto* server = new QHBoxLayout;
  ProfileBox = Named(new QComboBox(this), "ProfileBox", "Connessione");
  server->addWidget(Caption(this, "ProfileLabel", "Co&nnessione", ProfileBox));
  server->addWidget(ProfileBox, 1);
  TestButton = Button(this, "TestButton", "&Test connessione");
  server->addWidget(TestButton);
  layout->addLayout(server);

  auto* source = new QHBoxLayout;
  SourceLabel = Named(new QLabel(this), "SourceLabel");
  SourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SourceLabel->setMinimumWidth(1);
  SetCaption(SourceLabel, "Nessuna sorgente scelta");
  source->addWidget(Named(new QLabel("Sorgente:", this), "SourceCaption", "Sorgente"));
  source->addWidget(SourceLabel, 1);
  FolderButton = Button(this, "FolderButton", "Scegli &cartella…");
  DatabaseButton = Button(this, "DatabaseButton", "Scegli &database…");
  source->addWidget(FolderButton);
  source->addWidget(DatabaseButton);
  layout->addLayout(source);

  auto* options = new QGridLayout;
  TypedBox = Option(this, "TypedBox", "Colonne ti&pizzate", true);
  IndexesBox = Option(this, "IndexesBox", "&Indici", true);
  ForeignKeysBox = Option(this, "ForeignKeysBox", "C&hiavi esterne", true);
  DeletedBox = Option(this, "DeletedBox", "Includi record canc&ellati", false);
  EmptyBox = Option(this, "EmptyBox", "S&vuota le tabelle esistenti", false);
  JobsBox = Named(new QSpinBox(this), "JobsBox", "Tabelle in parallelo");
  JobsBox->setRange(1, kMaxJobs);
  JobsBox->setValue(std::clamp(QThread::idealThreadCount(), 1, kMaxJobs));
  options->addWidget(TypedBox, 0, 0);
  options->addWidget(IndexesBox, 0, 1);
  options->addWidget(ForeignKeysBox, 0, 2);
  options->addWidget(DeletedBox, 1, 0);
  options->addWidget(EmptyBox, 1, 1);
  auto* jobs = new QHBoxLayout;
  jobs->addWidget(Caption(this, "JobsLabel", "Tabelle in para&llelo", JobsBox));
  jobs->addWidget(JobsBox);
  jobs->addStretch(1);
  options->addLayout(jobs, 1, 2);
  layout->addLayout(options);

  PlanTable = Named(new QTableWidget(0, pcColumns, this), "PlanTable", "Piano della migrazione");
  PlanTable->setHorizontalHeaderLabels({"File", "Tabella", "Record", "Stato"});
  PlanTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlanTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  PlanTable->setSelectionMode(QAbstractItemView::SingleSelection);
  PlanTable->verticalHeader()->hide();
  PlanTable->setWordWrap(false);
  QHeaderView* header = PlanTable->horizontalHeader();
  header->setSectionResizeMode(pcFile, QHeaderView::Stretch);
  header->setSectionResizeMode(pcTable, QHeaderView::Stretch);
  header->setSectionResizeMode(pcRecords, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(pcState, QHeaderView::Stretch);
  layout->addWidget(Caption(this, "PlanLabel", "Pian&o", PlanTable));
  layout->addWidget(PlanTable, 1);

  auto* progress = new QHBoxLayout;
  OverallBar = Named(new QProgressBar(this), "OverallBar", "Avanzamento complessivo");
  OverallBar->setRange(0, 1);
  OverallBar->setValue(0);
  TimeLeftLabel = Named(new QLabel(this), "TimeLeftLabel");
  progress->addWidget(OverallBar, 1);
  progress->addWidget(TimeLeftLabel);
  layout->addLayout(progress);
  SummaryLabel = Named(new QLabel(this), "SummaryLabel");
  SummaryLabel->setWordWrap(true);
  layout->addWidget(SummaryLabel);

  auto* buttons = new QHBoxLayout;
  SaveButton = Button(this, "SaveButton", "&Salva rapporto…");
  RefusalLabel = Named(new QLabel(this), "RefusalLabel");
  RefusalLabel->setWordWrap(true);
  VerifyButton = Button(this, "VerifyButton", "Veri&fica");
  SyncButton = Button(this, "SyncButton", "Sincroni&zza");
  StartButton = Button(this, "StartButton", "&Avvia");
  StopButton = Button(this, "StopButton", "Interro&mpi");
  ResumeButton = Button(this, "ResumeButton", "&Riprendi");
  CloseButton = Button(this, "CloseButton", "Chi&udi");
  buttons->addWidget(SaveButton);
  buttons->addWidget(RefusalLabel, 1);
  buttons->addWidget(VerifyButton);
  buttons->addWidget(SyncButton);
  buttons->addWidget(StartButton);
  buttons->addWidget(StopButton);
  buttons->addWidget(ResumeButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  SaveButton->setEnabled(false);
  StopButton->hide();
  ResumeButton->hide();
  RefusalLabel->hide();
}

}  // namespace varkelo
