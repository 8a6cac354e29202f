// The recording dialog service.
#include "recording_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "app/application_setup.h"

namespace varkelo::test {

namespace {

// The application object lives from the first test that needs it until the
// test program's end, and goes before Qt's own statics do. It speaks Italian
// as the program's does.
class TQtEnvironment : public ::testing::Environment {
 public:
  // Built lazily on the first call, and every later call returns the same object. A failed setup
  // is reported as a non-fatal failure, and the object is still returned.
  QApplication& Application() {
    if (!FApplication) {
      FApplication = std::make_unique<QApplication>(FArgc, FArgv.data());
      EXPECT_TRUE(SetUpApplication(*FApplication)) << "Qt's Italian translation is missing";
    }
    return *FApplication;
  }
  // Runs once after all tests, so the application object is destroyed before the program's static
  // objects are.
  void TearDown() override { FApplication.reset(); }

 private:
  // QApplication keeps references to argc and argv, so these members must live as long as
  // FApplication does. The name fills all nine chars with its eight letters and the terminator,
  // and argv ends with a null pointer.
  int FArgc = 1;
  char FName[9] = "test_app";
  std::array<char*, 2> FArgv{FName, nullptr};
  std::unique_ptr<QApplication> FApplication;
};

// gtest owns its environments.
TQtEnvironment* const kEnvironment =
    static_cast<TQtEnvironment*>(::testing::AddGlobalTestEnvironment(
        new TQtEnvironment));  // NOLINT(cppcoreguidelines-owning-memory)

}  // namespace

QApplication& Application() {
  return kEnvironment->Application();
}

// A plain message has no caption of its own, so the application title is recorded as its caption,
// as Confirm does too.
void TRecordingDialogs::ShowMessage(const QString& text) {
  Shown.push_back({dkMessage, kApplicationTitle, text.toStdString()});
}

void TRecordingDialogs::ErrorDialog(const QString& caption, const QString& text) {
  Shown.push_back({dkError, caption.toStdString(), text.toStdString()});
}

void TRecordingDialogs::InformationDialog(const QString& caption, const QString& text) {
  Shown.push_back({dkInformation, caption.toStdString(), text.toStdString()});
}

// The confirmation is answered with ConfirmAnswer, which is true unless the test sets it.
bool TRecordingDialogs::Confirm(const QString& text) {
  Shown.push_back({dkConfirm, kApplicationTitle, text.toStdString()});
  return ConfirmAnswer;
}

// Records the request and an open-file entry, then uses up one queued answer. For example, with
// FileAnswers {"a.dbf", nullopt} the calls return "a.dbf", then nullopt (a queued cancel), then
// nullopt again because the queue is empty.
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

// Swapping leaves Shown empty, so a later Take returns only the dialogs recorded after this one.
std::vector<TDialogRecord> TRecordingDialogs::Take() {
  std::vector<TDialogRecord> taken;
  taken.swap(Shown);
  return taken;
}

}  // namespace varkelo::test
