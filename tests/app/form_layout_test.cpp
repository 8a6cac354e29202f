// The window as laid out and as the keyboard reaches it: its title, the
// client area of 688 x 501 below the menu bar with the status strip inside,
// controls that keep their places when the window grows, the mnemonics, each
// page's default button pressed by Enter, and the focus on the table name.
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <set>

#include "form_fixture.h"

namespace varkelo::test {
namespace {

const std::string kOneProfile = ServersFile({"uno,h1,5432,u1,p,db1,postgresql"});

TDbfBuilder TwoRecords() {
  return std::move(TDbfBuilder(0x03).Field("NOME", 'C', 10).Record({"Rossi"}).Record({"Bianchi"}));
}

// Where a control sits in the client area, and how far its right and bottom
// edges are from the client area's.
struct TPlace {
  QPoint TopLeft;
  int FromRight;
  int FromBottom;
  bool operator==(const TPlace&) const = default;
};

TPlace PlaceOf(const QWidget* control, const QWidget* client) {
  const QRect rect(control->mapTo(client, QPoint(0, 0)), control->size());
  return {rect.topLeft(), client->width() - rect.right() - 1, client->height() - rect.bottom() - 1};
}

TEST_F(TFormTest, ClientAreaIsAsDesignedWithTheStatusStripInside) {
  TForm1& form = Start(kOneProfile);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Varkelo");
  const QWidget* client = form.centralWidget();
  EXPECT_EQ(client->size(), QSize(688, 501));
  EXPECT_EQ(client->y(), form.menuBar()->height());
  EXPECT_EQ(form.size(), QSize(688, 501 + form.menuBar()->height()));
  // The strip at the bottom, the bar at its right end, 208 wide.
  EXPECT_EQ(form.MsgPanel->height(), 26);
  EXPECT_EQ(PlaceOf(form.MsgPanel, client), (TPlace{{0, 501 - 26}, 0, 0}));
  EXPECT_EQ(form.ProgressBar1->width(), 208);
  EXPECT_LE(PlaceOf(form.ProgressBar1, client).FromRight, 2);
}

TEST_F(TFormTest, ControlsKeepTheirPlacesWhenTheWindowGrows) {
  TForm1& form = Start(kOneProfile);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QWidget* client = form.centralWidget();
  // The edges each control keeps its distance from: the left or right one,
  // the top or bottom one. The navigator sits below the growing list.
  const struct {
    QWidget* Control;
    bool Right;
    bool Bottom;
  } anchors[] = {
      {form.BitBtn1, true, true},       {form.BitBtn8, true, true},
      {form.ProgressBar1, true, true},  {form.MsgPanel, true, true},
      {form.DBNavigator1, false, true}, {form.GroupBox1, false, false},
      {form.DBEdit1, false, false},     {form.DBGrid2, false, false},
  };
  std::map<QWidget*, TPlace> before;
  for (const auto& anchor : anchors) before[anchor.Control] = PlaceOf(anchor.Control, client);
  const int barWidth = form.ProgressBar1->width();

  form.resize(form.width() + 150, form.height() + 100);
  QApplication::processEvents();
  ASSERT_EQ(client->size(), QSize(688 + 150, 501 + 100));
  for (const auto& anchor : anchors) {
    const TPlace was = before[anchor.Control];
    const TPlace now = PlaceOf(anchor.Control, client);
    const std::string name = anchor.Control->objectName().toStdString();
    if (anchor.Right)
      EXPECT_EQ(now.FromRight, was.FromRight) << name;
    else
      EXPECT_EQ(now.TopLeft.x(), was.TopLeft.x()) << name;
    if (anchor.Bottom)
      EXPECT_EQ(now.FromBottom, was.FromBottom) << name;
    else
      EXPECT_EQ(now.TopLeft.y(), was.TopLeft.y()) << name;
  }
  // What the window gained in width went to the bar; the caption kept its room.
  EXPECT_EQ(form.ProgressBar1->width(), barWidth + 150);
}

TEST_F(TFormTest, ButtonsAndMenuItemsHaveMnemonicsAndTheirCaptionsStay) {
  TForm1& form = Start(kOneProfile);
  const struct {
    QAbstractButton* Button;
    const char* Text;
  } buttons[] = {
      {form.BitBtn1, "&Avanti"},        {form.BitBtn8, "&Test connessione"},
      {form.BitBtn2, "&Indietro"},      {form.BitBtn3, "&Avanti"},
      {form.BitBtn4, "&Indietro"},      {form.BitBtn5, "&Avanti"},
      {form.BitBtn6, "In&dietro"},      {form.BitBtn7, "&Importa"},
      {form.BitBtn9, "&Nuovo"},         {form.ResumeButton, "&Riprendi"},
      {form.StopButton, "&Interrompi"}, {form.Button1, "&Seleziona file .DBF da importare"},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(b.Button->text(), b.Text);
    EXPECT_EQ(b.Button->accessibleName(), QString(b.Text).remove('&'));
  }
  EXPECT_EQ(form.MenuItem4->text(), "&Esci");
  EXPECT_EQ(form.MenuItem3->text(), "&Informazioni");
  // No two controls of a page share a mnemonic.
  for (QWidget* page : {form.TabSheet1, form.TabSheet2, form.TabSheet3, form.TabSheet4}) {
    std::set<QChar> letters;
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      const qsizetype marker = button->text().indexOf('&');
      if (marker < 0) continue;
      EXPECT_TRUE(letters.insert(button->text().at(marker + 1).toLower()).second)
          << button->text().toStdString();
    }
  }
}

TEST_F(TFormTest, EnterPressesTheShownPagesDefaultButton) {
  TForm1& form = Start(kOneProfile);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const std::pair<QWidget*, QPushButton*> defaults[] = {{form.TabSheet1, form.BitBtn1},
                                                        {form.TabSheet2, form.BitBtn3},
                                                        {form.TabSheet3, form.BitBtn5},
                                                        {form.TabSheet4, form.BitBtn7}};
  for (const auto& [page, button] : defaults) {
    for (const QPushButton* other : page->findChildren<QPushButton*>())
      EXPECT_EQ(other->isDefault(), other == button) << other->objectName().toStdString();
  }

  // Server: Enter in the profile grid goes forward.
  form.DBGrid2->setFocus();
  QTest::keyClick(form.DBGrid2, Qt::Key_Return);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet2);
  FDialogs.FileAnswers.push_back(WriteTable("clienti.dbf", TwoRecords()));
  // A mnemonic presses its button as a click of the mouse would, shortly after.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Session().SourceChosen(); }));
  // Sorgente: Enter in the preview goes forward to Destinazione, whose table
  // name takes the focus.
  form.DBGrid1->setFocus();
  QTest::keyClick(form.DBGrid1, Qt::Key_Enter);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet3);
  EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
  QTest::keyClicks(form.Edit1, "clienti");
  QTest::keyClick(form.Edit1, Qt::Key_Return);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet4);
  // A focused button takes Enter itself.
  form.BitBtn6->setFocus();
  QTest::keyClick(form.BitBtn6, Qt::Key_Return);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet3);
  EXPECT_EQ(FDialogs.Take().size(), 1u) << "only the file dialog was asked for";
}

}  // namespace
}  // namespace varkelo::test
