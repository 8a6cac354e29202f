// TForm1, the main window: the four-page wizard (Server, Sorgente,
// Destinazione, Importazione), the hidden statement box, the status strip with
// its progress bar and the run's stop button, and the main menu. The controls
// keep their designer names as object names; the handlers keep theirs. Every
// handler runs inside the standard error report's guard. The import work
// itself is the import session's; the window holds control state, dialogs and
// event wiring. Enter presses the shown page's default button, and a .dbf
// dropped on the window is opened as if chosen in the file dialog.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/controls/data_grid_model.h"
#include "app/controls/db_combo_box.h"
#include "app/controls/db_edit.h"
#include "app/controls/db_grid.h"
#include "app/controls/db_navigator.h"
#include "app/dialogs/dialog_service.h"
#include "app/source_folder.h"
#include "data/data_source.h"
#include "transfer/import_session.h"

namespace varkelo {

class TForm2;

struct TForm1Settings {
  // The connection list: servers.csv beside the program unless told otherwise.
  std::string ServersPath;
  // Where the window remembers the folder of the source file dialog (see
  // source_folder.h for the default).
  QString StatePath;
};

class TForm1 : public QMainWindow {
 public:
  TForm1(TDialogService& dialogs, TForm1Settings settings, QWidget* parent = nullptr);
  ~TForm1() override;

  TImportSession& Session() { return FSession; }
  QString StatusText() const { return FMsgCaption->text(); }
  // A run is going, started by "Importa" or "Riprendi".
  bool Running() const { return FRunning; }

  // --- Pages
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QWidget* TabSheet4;
  QPlainTextEdit* Memo1;
  QFrame* MsgPanel;
  QProgressBar* ProgressBar1;
  // "Interrompi", shown in the status strip while a run goes.
  QPushButton* StopButton;

  // --- Server
  QGroupBox* GroupBox1;
  TDBGrid* DBGrid2;
  TDBEdit* DBEdit1;
  TDBComboBox* DBComboBox1;
  TDBEdit* DBEdit2;
  TDBEdit* DBEdit3;
  TDBEdit* DBEdit4;
  TDBEdit* DBEdit5;
  TDBEdit* DBEdit6;
  TDBEdit* DBEdit7;
  TDBNavigator* DBNavigator1;
  QPushButton* BitBtn8;
  QPushButton* BitBtn1;

  // --- Sorgente
  QPushButton* Button1;
  QLabel* Label12;
  QLabel* Label10;
  TDBGrid* DBGrid1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;

  // --- Destinazione
  QLabel* Label1;
  QLineEdit* Edit1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* Button2;
  QPlainTextEdit* Memo2;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;

  // --- Importazione
  QGroupBox* GroupBox2;
  QPlainTextEdit* Memo3;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* BitBtn6;
  QPushButton* BitBtn7;
  QPushButton* BitBtn9;
  // "Riprendi", shown after a run that stopped or failed while the session
  // can go on from it.
  QPushButton* ResumeButton;

  // --- Menu
  QAction* MenuItem5;  // "Migra database…"
  QAction* MenuItem4;  // "Esci"
  QAction* MenuItem3;  // "Informazioni"

  // The file name of OpenDialog1: the source file's path.
  const QString& OpenDialog1FileName() const { return FOpenDialog1FileName; }
  // The about box, created hidden.
  TForm2& Form2() { return *FForm2; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Layout (form1_layout.cpp).
  void CreateControls();
  QWidget* CreateServerPage();
  QWidget* CreateSourcePage();
  QWidget* CreateDestinationPage();
  QWidget* CreateImportPage();
  void CreateStatusStrip(QWidget* parent);
  // The caption keeps the room the stop button and the progress bar leave it.
  void FitStatusStrip();
  void CreateMenu();
  void Wire();
  // Runs a handler inside the guard when the signal fires.
  template <typename TSignalSender, typename TSignal>
  void OnEvent(TSignalSender* sender, TSignal signal, void (TForm1::*handler)());
  // Runs `handler` inside the guard, then shows whether the import can be
  // resumed, whatever the handler did to the session.
  template <typename THandler>
  void Dispatch(THandler&& handler);

  // Handlers.
  void FormCreate();
  void ShowPage(QWidget* page);
  void PageShown(int index);
  void TabSheet2Show();
  // True when it sent the user back to Sorgente.
  bool TabSheet3Show();
  void TabSheet4Show();
  void BitBtn1Click();
  void BitBtn2Click() { ShowPage(TabSheet1); }
  void BitBtn3Click() { ShowPage(TabSheet3); }
  void BitBtn4Click() { ShowPage(TabSheet2); }
  void BitBtn5Click();
  void BitBtn6Click() { ShowPage(TabSheet3); }
  void BitBtn7Click() { RunImport(); }
  void BitBtn8Click();
  void BitBtn9Click();
  void Button1Click();
  // What follows the file dialog, also for a file dropped on the window.
  void OpenSourceFile(const QString& path);
  void Button2Click();
  void MenuItem3Click();
  void MenuItem4Click();
  // The migration dialog, modal; not during a run of the wizard.
  void MenuItem5Click();
  void dbsrvAfterScroll();
  void dbsrvAfterInsert();
  void SetStatus(const QString& text);

  // The copy run (form1_run.cpp).
  void ResumeButtonClick();
  void StopButtonClick();
  // The prepared import, run with the pages disabled, and what its end shows.
  void RunImport();
  void Button3Click();
  // During a run: the window brought up to date and pending events let
  // through, at most about 30 times a second.
  void Pace();
  void ShowRunProgress(bool running);
  void AfterRunState();
  // A stop or a failure: the report in the summary and in a dialog.
  void ShowRunReport(const TRunReport& report);
  // "Esci" or the close box while a run goes: asks whether to stop it; once
  // stopped, the window closes.
  void AskToStopAndQuit();

  // What the run has told the window since it was last brought up to date.
  struct TRunView {
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point NextRefresh;
    std::string Statement;
    bool StatementChanged = false;
    bool Reported = false;
    std::int64_t Done = 0;
    std::int64_t Total = 0;
  };

  TDialogService& FDialogs;
  TForm1Settings FSettings;
  TSourceFolder FSourceFolder;
  TImportSession FSession;
  TDataSource Datasource1;
  TDataSource Datasource2;
  QLabel* FMsgCaption = nullptr;
  std::unique_ptr<TForm2> FForm2;
  QString FOpenDialog1FileName;
  TRunView FRunView;
  bool FRunning = false;
  bool FStopRequested = false;
  bool FQuitRequested = false;
  bool FClosed = false;
};

}  // namespace varkelo
