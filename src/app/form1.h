// TForm1, the main window: the four-page wizard (Server, Sorgente,
// Destinazione, Importazione), the hidden statement box, the status strip with
// its progress bar and the main menu. The controls keep their designer names
// as object names; the handlers keep theirs. Every handler runs inside the
// standard error report's guard. The import work itself is the import
// session's; the window holds control state, dialogs and event wiring.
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
#include <memory>
#include <string>

#include "app/controls/data_grid_model.h"
#include "app/controls/db_combo_box.h"
#include "app/controls/db_edit.h"
#include "app/controls/db_grid.h"
#include "app/controls/db_navigator.h"
#include "app/dialogs/dialog_service.h"
#include "data/data_source.h"
#include "transfer/import_session.h"

namespace varkelo {

class TForm2;

struct TForm1Settings {
  // The connection list: servers.csv beside the program unless told otherwise.
  std::string ServersPath;
};

class TForm1 : public QMainWindow {
 public:
  TForm1(TDialogService& dialogs, TForm1Settings settings, QWidget* parent = nullptr);
  ~TForm1() override;

  TImportSession& Session() { return FSession; }
  QString StatusText() const { return FMsgCaption->text(); }
  // A run is inside BitBtn7Click.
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

  // --- Menu
  QAction* MenuItem4;  // "Esci"
  QAction* MenuItem3;  // "Informazioni"

  // The file name of OpenDialog1: the source file's path.
  const QString& OpenDialog1FileName() const { return FOpenDialog1FileName; }
  // The about box, created hidden.
  TForm2& Form2() { return *FForm2; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Layout (form1_layout.cpp).
  void CreateControls();
  QWidget* CreateServerPage();
  QWidget* CreateSourcePage();
  QWidget* CreateDestinationPage();
  QWidget* CreateImportPage();
  void CreateStatusStrip(QWidget* parent);
  void CreateMenu();
  void Wire();
  // Runs a handler inside the guard when the signal fires.
  template <typename TSignalSender, typename TSignal>
  void OnEvent(TSignalSender* sender, TSignal signal, void (TForm1::*handler)());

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
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn9Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void MenuItem3Click();
  void MenuItem4Click();
  void dbsrvAfterScroll();
  void dbsrvAfterInsert();
  void SetStatus(const QString& text);
  void AfterRunState();

  TDialogService& FDialogs;
  TForm1Settings FSettings;
  TImportSession FSession;
  TDataSource Datasource1;
  TDataSource Datasource2;
  QLabel* FMsgCaption = nullptr;
  std::unique_ptr<TForm2> FForm2;
  QString FOpenDialog1FileName;
  bool FRunning = false;
  bool FQuitRequested = false;
  bool FClosed = false;
};

}  // namespace varkelo
