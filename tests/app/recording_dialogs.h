// The dialog service of the widget tests: it records every dialog the window
// asks for (kind, caption, text) instead of showing it, answers the open-file
// dialog and the delete confirmation as the test says, and makes sure the Qt
// application object exists, with Qt's Italian translation.
#pragma once

#include <QApplication>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "app/dialogs/dialog_service.h"

namespace varkelo::test {

// The application object all widget tests share (offscreen platform).
QApplication& Application();

enum TDialogKind { dkMessage, dkError, dkInformation, dkConfirm, dkOpenFile, dkUrl };

struct TDialogRecord {
  TDialogKind Kind;
  std::string Caption;
  std::string Text;
  bool operator==(const TDialogRecord&) const = default;
};

class TRecordingDialogs : public TDialogService {
 public:
  void ShowMessage(const QString& text) override;
  void ErrorDialog(const QString& caption, const QString& text) override;
  void InformationDialog(const QString& caption, const QString& text) override;
  bool Confirm(const QString& text) override;
  std::optional<QString> OpenFileName(const TOpenFileRequest& request) override;
  void OpenUrl(const QUrl& url) override;

  // Answers of the next open-file dialogs; none left means cancel.
  std::deque<std::optional<std::string>> FileAnswers;
  bool ConfirmAnswer = true;
  std::vector<TDialogRecord> Shown;
  TOpenFileRequest LastRequest;

  // Everything recorded so far, then forgotten.
  std::vector<TDialogRecord> Take();
};

}  // namespace varkelo::test

namespace varkelo::test {

inline void PrintTo(const TDialogRecord& record, std::ostream* out) {
  *out << "{kind " << record.Kind << ", \"" << record.Caption << "\", \"" << record.Text << "\"}";
}

}  // namespace varkelo::test
