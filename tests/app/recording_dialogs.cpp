// The recording dialog service.
#include "recording_dialogs.h"

#include <memory>

namespace varkelo::test {

QApplication& Application() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static const auto application = std::make_unique<QApplication>(argc, argv);
  return *application;
}

void TRecordingDialogs::ShowMessage(const QString& text) {
  Shown.push_back({dkMessage, kApplicationTitle, text.toStdString()});
}

void TRecordingDialogs::ErrorDialog(const QString& caption, const QString& text) {
  Shown.push_back({dkError, caption.toStdString(), text.toStdString()});
}

void TRecordingDialogs::InformationDialog(const QString& caption, const QString& text) {
  Shown.push_back({dkInformation, caption.toStdString(), text.toStdString()});
}

bool TRecordingDialogs::Confirm(const QString& text) {
  Shown.push_back({dkConfirm, kApplicationTitle, text.toStdString()});
  return ConfirmAnswer;
}

std::optional<QString> TRecordingDialogs::OpenFileName(const TOpenFileRequest& request) {
  LastRequest = request;
  Shown.push_back({dkOpenFile, request.Title.toStdString(), {}});
  if (FileAnswers.empty()) return std::nullopt;
  const std::optional<std::string> answer = FileAnswers.front();
  FileAnswers.pop_front();
  if (!answer) return std::nullopt;
  return QString::fromStdString(*answer);
}

void TRecordingDialogs::OpenUrl(const QUrl& url) {
  Shown.push_back({dkUrl, {}, url.toString().toStdString()});
}

std::vector<TDialogRecord> TRecordingDialogs::Take() {
  std::vector<TDialogRecord> taken;
  taken.swap(Shown);
  return taken;
}

}  // namespace varkelo::test
