// The titles the window system shows, read back from the X server: the main
// window's is exactly "Varkelo", the about box's and each dialog's exactly
// their captions, with nothing of the application's name added; and the
// client area is 688 x 501 there too. The migration dialog opens from the
// File menu, clicked as a user clicks it, with its title and size as the
// window system holds them. Runs under Xvfb on the xcb platform
// (see tests/CMakeLists.txt), with a main of its own that sets the
// application up as the program's does.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/application_setup.h"
#include "app/dialogs/dialog_service.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/migration_dialog.h"
#include "support/temp_folder.h"

namespace varkelo::test {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A text property of the window as the X server holds it.
std::string Property(const QWidget& window, const char* name, xcb_atom_t type) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return "(not on X11)";
  xcb_connection_t* connection = x11->connection();
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                           Atom(connection, name), type, 0, 1024),
          nullptr),
      &std::free);
  if (!reply) return "(no reply)";
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// _NET_WM_NAME, which desktops show, and the older WM_NAME.
std::pair<std::string, std::string> Titles(QWidget& window) {
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  const xcb_atom_t utf8 = x11 ? Atom(x11->connection(), "UTF8_STRING") : xcb_atom_t{XCB_ATOM_NONE};
  return {Property(window, "_NET_WM_NAME", utf8), Property(window, "WM_NAME", XCB_ATOM_STRING)};
}

TEST(WindowTitles, TheWindowSystemShowsEachCaptionAsItIs) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TTempFolder folder;
  TQtDialogService dialogs;
  TForm1 form(dialogs, {folder.File("servers.csv"), QString::fromStdString(folder.File("s.conf"))});
  dialogs.SetParent(&form);
  form.show();
  EXPECT_EQ(Titles(form), (std::pair<std::string, std::string>{"Varkelo", "Varkelo"}));
  EXPECT_EQ(form.centralWidget()->size(), QSize(688, 501));

  form.Form2().show();
  EXPECT_EQ(Titles(form.Form2()),
            (std::pair<std::string, std::string>{"ORBA Varkelo", "ORBA Varkelo"}));
  form.Form2().hide();

  std::pair<std::string, std::string> error;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    error = Titles(*box);
    box->close();
  });
  dialogs.ErrorDialog("Errore", "Non hai specificato nessun file da importare.");
  EXPECT_EQ(error, (std::pair<std::string, std::string>{"Errore", "Errore"}));
}

TEST(WindowTitles, TheMigrationDialogOpensFromTheFileMenu) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TTempFolder folder;
  TQtDialogService dialogs;
  TForm1 form(dialogs, {folder.File("servers.csv"), QString::fromStdString(folder.File("s.conf"))});
  dialogs.SetParent(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* file = form.findChild<QMenu*>("MenuItem1");
  ASSERT_NE(file, nullptr);
  QMenuBar* bar = form.menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(form.MenuItem5).center());

  TMigrationDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = form.findChild<TMigrationDialog*>()); }));
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(Titles(*dialog),
            (std::pair<std::string, std::string>{"Migrazione database", "Migrazione database"}));
  EXPECT_EQ(dialog->size(), QSize(688, 501));
  dialog->close();
}

}  // namespace
}  // namespace varkelo::test

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  varkelo::SetUpApplication(application);
  return RUN_ALL_TESTS();
}
