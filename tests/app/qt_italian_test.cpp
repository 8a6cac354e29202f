// Qt's own texts in Italian, through the window's real dialog service: the
// standard buttons of a question, the file dialog (Qt's own here, since the
// offscreen platform has no desktop dialog), opening in the folder asked for,
// and the context menu of an edit.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/dialogs/dialog_service.h"
#include "recording_dialogs.h"
#include "support/temp_folder.h"

namespace varkelo::test {
namespace {

// As gtest prints them.
std::vector<std::string> Utf8(const QStringList& texts) {
  // Each text is converted in list order, so comparing the resulting vectors checks order as well
  // as content; a failing check then prints the texts readably.
  std::vector<std::string> utf8;
  for (const QString& text : texts) utf8.push_back(text.toStdString());
  return utf8;
}

TEST(QtItalian, AQuestionsButtonsSayYesAndNoInItalian) {
  // Creates the shared application object with Qt's Italian translation on the first call; it must
  // exist before any widget or dialog below.
  Application();
  TQtDialogService dialogs;
  QStringList buttons;
  QString title;
  // Confirm blocks until its box closes, so the check has to run from inside the box's own event
  // loop: a zero timer fires once that loop is running, reads the active modal box and clicks No,
  // which makes Confirm return false. An ASSERT failing here returns only from the lambda.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (const QAbstractButton* button : box->buttons()) buttons.push_back(button->text());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(dialogs.Confirm("Eliminare il record?"));
  EXPECT_EQ(title, kApplicationTitle);
  // Sorted so that the check does not depend on the order in which buttons() lists them.
  buttons.sort();
  EXPECT_EQ(Utf8(buttons), (std::vector<std::string>{"&No", "&Sì"}));
}

TEST(QtItalian, TheFileDialogSpeaksItalianAndOpensInTheFolderAskedFor) {
  Application();
  TTempFolder folder;
  const QString path = QString::fromStdString(folder.Path().string());
  TQtDialogService dialogs;
  QStringList labels;
  QString opened;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (const QFileDialog::DialogLabel label :
         {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
          QFileDialog::Reject})
      labels.push_back(dialog->labelText(label));
    // The folder the dialog actually opened in; rejecting afterwards makes OpenFileName return no
    // file, as the EXPECT_FALSE below requires.
    opened = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_FALSE(dialogs.OpenFileName({.Title = "Apri file .dbf",
                                     .Filters = {"dBase (*.dbf *.DBF)", "Tutti i files (*)"},
                                     .DefaultSuffix = "dbf",
                                     .InitialFolder = path}));
  EXPECT_EQ(Utf8(labels), (std::vector<std::string>{"Cerca in:", "&Nome del file:", "File di tipo:",
                                                    "&Apri", "Annulla"}));
  EXPECT_EQ(opened, path);
}

TEST(QtItalian, AnEditsContextMenuSpeaksItalian) {
  Application();
  QLineEdit edit("testo");
  edit.selectAll();
  // The caller owns the menu that createStandardContextMenu returns, so the unique_ptr deletes it
  // at the end of the test.
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) texts.push_back(action->text().section('\t', 0, 0));
  EXPECT_EQ(Utf8(texts), (std::vector<std::string>{"Ann&ulla", "&Rifai", "&Taglia", "&Copia",
                                                   "&Incolla", "Elimina", "Seleziona tutto"}));
}

}  // namespace
}  // namespace varkelo::test
