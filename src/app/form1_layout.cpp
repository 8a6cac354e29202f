// The main window's controls: their designer names, captions (with their
// mnemonics), initial enabled and hidden states and their places. Navigation
// buttons sit at the bottom right of their page and stay there when the window
// is resized; each page's forward button is its default button. The client
// area below the menu bar is 688 x 501 with the status strip inside it.
#include <QApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/control_names.h"
#include "app/form1.h"
#include "sql/families/family_registry.h"

namespace varkelo {

namespace {

// The window's client area as designed.
constexpr int kClientWidth = 688;
// This includes the status strip. The menu bar's height is added on top of it in CreateControls.
constexpr int kClientHeight = 501;
constexpr int kMemo1Height = 83;
// The stop button is made 4 pixels shorter than this, so it fits inside the strip's frame and
// margins.
constexpr int kStatusHeight = 26;
// Only FitStatusStrip uses this. The bar itself has no fixed width and gets what the caption
// leaves.
constexpr int kProgressWidth = 208;
// This is both the strip's spacing and a term in FitStatusStrip's arithmetic, so the two stay in
// step.
constexpr int kStatusSpacing = 4;
// The minimum width of the profile list's column in the Server group.
constexpr int kProfileListWidth = 300;

// A focused button takes Enter itself, as in a dialog; otherwise the window
// gives Enter to the page's default button.
QPushButton* BitBtn(QWidget* parent, const char* name, const QString& caption,
                    QStyle::StandardPixmap icon) {
  auto* button = Named(new QPushButton(caption, parent), name, caption);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setMinimumWidth(100);
  button->setAutoDefault(true);
  return button;
}

// The page's default button. Not auto-default: outside a dialog Qt would drop
// the default mark when the button loses the focus.
QPushButton* DefaultButton(QPushButton* button) {
  button->setAutoDefault(false);
  button->setDefault(true);
  return button;
}

// A row of buttons at the bottom right, the last one rightmost.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch goes in first, so the buttons are pushed to the right edge in the order given.
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

QFont FixedPitch() {
  // The statement and summary memos use the system's fixed-pitch font so that their columns line
  // up.
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QLabel* Caption(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QLabel(caption, parent), name, caption);
}

}  // namespace

void TForm1::CreateControls() {
  setObjectName("Form1");
  setWindowTitle("Varkelo");
  auto* client = new QWidget(this);
  client->setObjectName("Form1Client");
  auto* layout = new QVBoxLayout(client);
  // With no margins or spacing, the tabs, the statement box and the status strip meet edge to
  // edge.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Each page is built before it is added, so the page pointers exist when addTab runs. PageShown
  // tells pages apart by widget, not by tab index.
  PageControl1 = Named(new QTabWidget(client), "PageControl1");
  TabSheet1 = CreateServerPage();
  TabSheet2 = CreateSourcePage();
  TabSheet3 = CreateDestinationPage();
  TabSheet4 = CreateImportPage();
  PageControl1->addTab(TabSheet1, "Server");
  PageControl1->addTab(TabSheet2, "Sorgente");
  PageControl1->addTab(TabSheet3, "Destinazione");
  PageControl1->addTab(TabSheet4, "Importazione");
  layout->addWidget(PageControl1, 1);

  Memo1 = Named(new QPlainTextEdit(client), "Memo1");
  Memo1->setFixedHeight(kMemo1Height);
  // The statement box is hidden, so it takes no room in the layout until it is shown.
  Memo1->hide();
  layout->addWidget(Memo1);

  CreateStatusStrip(client);
  // MsgPanel only exists once CreateStatusStrip has run, so that call must come first.
  layout->addWidget(MsgPanel);
  setCentralWidget(client);
  CreateMenu();
  // Without this, dragEnterEvent and dropEvent are never called, and a dropped .dbf is ignored.
  setAcceptDrops(true);
  // CreateMenu runs first so that the menu bar's size hint includes its menus. The client area
  // then keeps the designed height below the bar.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

QWidget* TForm1::CreateServerPage() {
  auto* page = Named(new QWidget, "TabSheet1", "Server");
  auto* layout = new QVBoxLayout(page);

  GroupBox1 = Named(new QGroupBox("Lista connessioni preferite", page), "GroupBox1",
                    "Lista connessioni preferite");
  auto* group = new QGridLayout(GroupBox1);

  DBGrid2 = Named(new TDBGrid(FDialogs, GroupBox1), "DBGrid2");
  // The profile list shows only the descr field, headed Connessione.
  DBGrid2->SetColumns({{"descr", "Connessione"}});
  DBGrid2->SetDataSource(&Datasource2);
  DBGrid2->horizontalHeader()->setStretchLastSection(true);
  group->addWidget(DBGrid2, 0, 0);

  auto* fields = new QFormLayout;
  fields->setLabelAlignment(Qt::AlignLeft);
  fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Builds one labelled row of the form, bound to the profile list's data source. A null column
  // leaves the edit unbound.
  const auto edit = [&](const char* name, const char* labelName, const QString& label,
                        const char* column) {
    auto* control = Named(new TDBEdit(FDialogs, GroupBox1), name, label);
    control->SetDataSource(&Datasource2);
    if (column != nullptr) control->SetDataField(column);
    fields->addRow(Caption(GroupBox1, labelName, label), control);
    return control;
  };
  DBEdit1 = edit("DBEdit1", "Label3", "Descrizione connessione", "descr");
  QStringList serverKinds;
  for (const std::string_view name : ServerKindNames())
    serverKinds.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  DBComboBox1 = Named(new TDBComboBox(FDialogs, serverKinds, GroupBox1), "DBComboBox1", "Tipo DB");
  DBComboBox1->SetDataSource(&Datasource2);
  DBComboBox1->SetDataField("dbtype");
  fields->addRow(Caption(GroupBox1, "Label4", "Tipo DB"), DBComboBox1);
  DBEdit2 = edit("DBEdit2", "Label5", "Host (\\istanza se necessario)", "host");
  DBEdit3 = edit("DBEdit3", "Label6", "Porta (0=pred)", "port");
  DBEdit4 = edit("DBEdit4", "Label7", "Utente", "user");
  DBEdit5 = edit("DBEdit5", "Label8", "Password", "pass");
  DBEdit5->setEchoMode(QLineEdit::Password);
  DBEdit6 = edit("DBEdit6", "Label9", "Database", "database");
  // Schema gets no data field, so it stays unbound.
  DBEdit7 = edit("DBEdit7", "Label11", "Schema", nullptr);
  group->addLayout(fields, 0, 1);
  // The list keeps its width; the edits take what the window gains.
  group->setColumnMinimumWidth(0, kProfileListWidth);
  // Column 1 takes all the extra width.
  group->setColumnStretch(1, 1);

  DBNavigator1 = Named(new TDBNavigator(FDialogs, GroupBox1), "DBNavigator1");
  DBNavigator1->SetDataSource(&Datasource2);
  // The navigator goes under the list in column 0, and the test button's row sits beside it in
  // column 1.
  group->addWidget(DBNavigator1, 1, 0);
  BitBtn8 = BitBtn(GroupBox1, "BitBtn8", "&Test connessione", QStyle::SP_DialogYesButton);
  auto* testRow = ButtonRow({BitBtn8});
  group->addLayout(testRow, 1, 1);
  layout->addWidget(GroupBox1, 1);

  BitBtn1 = DefaultButton(BitBtn(page, "BitBtn1", "&Avanti", QStyle::SP_ArrowForward));
  layout->addLayout(ButtonRow({BitBtn1}));
  return page;
}

QWidget* TForm1::CreateSourcePage() {
  auto* page = Named(new QWidget, "TabSheet2", "Sorgente");
  auto* layout = new QVBoxLayout(page);
  Button1 = Named(new QPushButton("&Seleziona file .DBF da importare", page), "Button1",
                  "&Seleziona file .DBF da importare");
  // Auto-default only: a focused Button1 takes Enter itself. Otherwise Enter goes to BitBtn3, the
  // page's default button.
  Button1->setAutoDefault(true);
  Button1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  auto* top = new QHBoxLayout;
  top->addWidget(Button1);
  top->addStretch(1);
  layout->addLayout(top);
  Label12 = Caption(page, "Label12", "File:");
  Label12->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long path must not widen the window.
  Label12->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(Label12);
  Label10 = Caption(page, "Label10", "Anteprima sorgente dbf");
  layout->addWidget(Label10);
  DBGrid1 = Named(new TDBGrid(FDialogs, page), "DBGrid1");
  // No SetColumns call, so the preview shows every field of the source.
  DBGrid1->SetDataSource(&Datasource1);
  layout->addWidget(DBGrid1, 1);
  BitBtn2 = BitBtn(page, "BitBtn2", "&Indietro", QStyle::SP_ArrowBack);
  BitBtn3 = DefaultButton(BitBtn(page, "BitBtn3", "&Avanti", QStyle::SP_ArrowForward));
  // This stays disabled until OpenSourceFile opens a table.
  BitBtn3->setEnabled(false);
  layout->addLayout(ButtonRow({BitBtn2, BitBtn3}));
  return page;
}

QWidget* TForm1::CreateDestinationPage() {
  auto* page = Named(new QWidget, "TabSheet3", "Destinazione");
  auto* layout = new QVBoxLayout(page);
  Label1 = Caption(page, "Label1", "Nome tabella destinazione");
  layout->addWidget(Label1);
  Edit1 = Named(new QLineEdit(page), "Edit1", "Nome tabella destinazione");
  layout->addWidget(Edit1);
  Label2 = Caption(page, "Label2", "Nome schema (vuoto=predefinito)");
  // The schema label and edit are created and named but stay hidden.
  Label2->hide();
  layout->addWidget(Label2);
  Edit2 = Named(new QLineEdit(page), "Edit2", "Nome schema (vuoto=predefinito)");
  Edit2->hide();
  layout->addWidget(Edit2);
  CheckBox2 = Named(new QCheckBox("&Creare la tabella di destinazione", page), "CheckBox2",
                    "&Creare la tabella di destinazione");
  // The check boxes start from WindowDefaults, the same defaults BitBtn5Click builds its options
  // from before it reads the boxes.
  CheckBox2->setChecked(WindowDefaults().CreateTable);
  layout->addWidget(CheckBox2);
  const QString emptyCaption =
      "Se esiste già e contiene records, s&vuota la tabella prima di copiare i records";
  CheckBox1 = Named(new QCheckBox(emptyCaption, page), "CheckBox1", emptyCaption);
  CheckBox1->setChecked(WindowDefaults().Empty);
  layout->addWidget(CheckBox1);
  Button2 = Named(new QPushButton("Crea tabella dest", page), "Button2", "Crea tabella dest");
  Button2->hide();
  layout->addWidget(Button2);
  Memo2 = Named(new QPlainTextEdit(page), "Memo2");
  // Hidden and read-only. BitBtn5Click and Button2Click still fill it with the script.
  Memo2->setReadOnly(true);
  Memo2->setFont(FixedPitch());
  Memo2->hide();
  layout->addWidget(Memo2);
  layout->addStretch(1);
  BitBtn4 = BitBtn(page, "BitBtn4", "&Indietro", QStyle::SP_ArrowBack);
  BitBtn5 = DefaultButton(BitBtn(page, "BitBtn5", "&Avanti", QStyle::SP_ArrowForward));
  layout->addLayout(ButtonRow({BitBtn4, BitBtn5}));
  return page;
}

QWidget* TForm1::CreateImportPage() {
  auto* page = Named(new QWidget, "TabSheet4", "Importazione");
  auto* layout = new QVBoxLayout(page);
  GroupBox2 =
      Named(new QGroupBox("Riepilogo operazioni", page), "GroupBox2", "Riepilogo operazioni");
  auto* group = new QVBoxLayout(GroupBox2);
  Memo3 = Named(new QPlainTextEdit(GroupBox2), "Memo3");
  Memo3->setFont(FixedPitch());
  // With NoWrap, each summary line stays on a single row.
  Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
  group->addWidget(Memo3);
  layout->addWidget(GroupBox2, 1);
  Button3 = Named(new QPushButton("Carica records", page), "Button3", "Carica records");
  Button3->hide();
  Button4 = Named(new QPushButton("Salva", page), "Button4", "Salva");
  Button4->hide();
  // "Importa" has the I; "Indietro" its D here.
  BitBtn6 = BitBtn(page, "BitBtn6", "In&dietro", QStyle::SP_ArrowBack);
  BitBtn7 = DefaultButton(BitBtn(page, "BitBtn7", "&Importa", QStyle::SP_DialogApplyButton));
  // Hidden at first. Dispatch sets its visibility after every handler from CanResume and FRunning.
  ResumeButton = BitBtn(page, "ResumeButton", "&Riprendi", QStyle::SP_BrowserReload);
  ResumeButton->hide();
  BitBtn9 = BitBtn(page, "BitBtn9", "&Nuovo", QStyle::SP_FileIcon);
  auto* row = ButtonRow({BitBtn6, BitBtn7, ResumeButton, BitBtn9});
  // Inserted at positions 0 and 1, ahead of the row's stretch, so these hidden buttons would sit
  // at the left.
  row->insertWidget(0, Button3);
  row->insertWidget(1, Button4);
  layout->addLayout(row);
  return page;
}

void TForm1::CreateStatusStrip(QWidget* parent) {
  MsgPanel = Named(new QFrame(parent), "MsgPanel");
  MsgPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MsgPanel->setFixedHeight(kStatusHeight);
  auto* strip = new QHBoxLayout(MsgPanel);
  strip->setContentsMargins(4, 1, 1, 1);
  strip->setSpacing(kStatusSpacing);
  FMsgCaption = Caption(MsgPanel, "MsgPanelCaption", "Ready");
  FMsgCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  strip->addWidget(FMsgCaption);
  StopButton = Named(new QPushButton("&Interrompi", MsgPanel), "StopButton", "Interrompi");
  StopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  StopButton->setFixedHeight(kStatusHeight - 4);
  // TabFocus means a click on the button does not take focus from the control that has it.
  StopButton->setFocusPolicy(Qt::TabFocus);
  // Hidden until a run starts. FitStatusStrip allows for it only while it is shown.
  StopButton->hide();
  strip->addWidget(StopButton);
  ProgressBar1 = Named(new QProgressBar(MsgPanel), "ProgressBar1");
  ProgressBar1->setMinimumWidth(0);
  // A range of 0 to 1 at value 0 shows an empty bar until OpenSourceFile sets the range to the
  // record count. That count is clamped to at least 1, so the maximum is never 0.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  // What the window gains in width goes to the bar.
  strip->addWidget(ProgressBar1, 1);
  // This must come after the layout and StopButton exist, because it reads the margins and the
  // button's hidden state.
  FitStatusStrip();
}

// At the designed width the bar is kProgressWidth wide and the caption has
// the rest, less the stop button while it is shown.
void TForm1::FitStatusStrip() {
  const QMargins margins = MsgPanel->layout()->contentsMargins();
  // The margins are 4 + 1. With a frame width f, the room is 688 − 2f − 5 − 4 − 208 = 471 − 2f
  // pixels.
  int room = kClientWidth - 2 * MsgPanel->frameWidth() - margins.left() - margins.right() -
             kStatusSpacing - kProgressWidth;
  // A shown stop button takes its hinted width plus one more spacing from the caption.
  if (!StopButton->isHidden()) room -= StopButton->sizeHint().width() + kStatusSpacing;
  // The caption's width is fixed, so the bar, with stretch 1, gets whatever width remains.
  FMsgCaption->setFixedWidth(room);
}

void TForm1::CreateMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  // The menus and actions get object names like the other controls. Wire connects the actions to
  // their handlers.
  file->setObjectName("MenuItem1");
  MenuItem5 = file->addAction("&Migra database…");
  MenuItem5->setObjectName("MenuItem5");
  MenuItem4 = file->addAction("&Esci");
  MenuItem4->setObjectName("MenuItem4");
  QMenu* help = menuBar()->addMenu("&?");
  help->setObjectName("MenuItem2");
  MenuItem3 = help->addAction("&Informazioni");
  MenuItem3->setObjectName("MenuItem3");
}

}  // namespace varkelo
