// The Qt forms of the window's dialogs: message boxes, the file dialog (the
// desktop's own where the desktop provides one, Qt's otherwise) and the
// default browser.
#include "app/dialogs/dialog_service.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace varkelo {

namespace {

// Every plain box goes through here: one OK button, modal over the parent, with exec blocking
// until the user closes it. The three callers differ only in icon and caption.
void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

// Without an icon, and with the application title as its caption.
void TQtDialogService::ShowMessage(const QString& text) {
  ShowBox(FParent, QMessageBox::NoIcon, kApplicationTitle, text);
}

void TQtDialogService::ErrorDialog(const QString& caption, const QString& text) {
  ShowBox(FParent, QMessageBox::Critical, caption, text);
}

void TQtDialogService::InformationDialog(const QString& caption, const QString& text) {
  ShowBox(FParent, QMessageBox::Information, caption, text);
}

bool TQtDialogService::Confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, kApplicationTitle, text,
                  QMessageBox::Yes | QMessageBox::No, FParent);
  // Enter answers No. Escape and the close box also give false, because only an explicit Yes
  // returns true.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TQtDialogService::OpenFileName(const TOpenFileRequest& request) {
  QFileDialog dialog(FParent, request.Title, request.InitialFolder);
  // Folders map to Directory. A save may name a file that does not exist yet, so it uses AnyFile.
  // Any other choice must pick an existing file.
  dialog.setFileMode(request.Choice == fcFolder     ? QFileDialog::Directory
                     : request.Choice == fcSaveFile ? QFileDialog::AnyFile
                                                    : QFileDialog::ExistingFile);
  dialog.setAcceptMode(request.Choice == fcSaveFile ? QFileDialog::AcceptSave
                                                    : QFileDialog::AcceptOpen);
  if (request.Choice == fcFolder) dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setNameFilters(request.Filters);
  // The first filter is selected explicitly. An empty list skips this, since front() would need an
  // element.
  if (!request.Filters.isEmpty()) dialog.selectNameFilter(request.Filters.front());
  // Qt appends this suffix when the typed name has none.
  dialog.setDefaultSuffix(request.DefaultSuffix);
  // Both a cancel and an accept with nothing selected give nullopt. Otherwise the result is the
  // first selected path, and none of the modes set above selects more than one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

void TQtDialogService::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

}  // namespace varkelo
