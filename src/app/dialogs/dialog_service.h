// The dialogs the window shows, behind one replaceable service: the plain
// message box, the error and information dialogs, the navigator's delete
// confirmation, the file dialog (a file to open, a folder, a file to save)
// and opening a web address. The window
// uses the Qt service; tests put in one that records what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace varkelo {

// The application title, also the caption of plain message boxes.
inline constexpr const char* kApplicationTitle = "ORBA Varkelo";

enum TFileChoice {
  // An existing file to open.
  fcOpenFile,
  // An existing folder.
  fcFolder,
  // A file to write, new or to be replaced.
  fcSaveFile,
};

struct TOpenFileRequest {
  QString Title;
  TFileChoice Choice = fcOpenFile;
  // Qt filter strings, the first one selected.
  QStringList Filters;
  QString DefaultSuffix;
  QString InitialFolder;
};

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  // Caption = application title, the text, OK.
  virtual void ShowMessage(const QString& text) = 0;
  virtual void ErrorDialog(const QString& caption, const QString& text) = 0;
  virtual void InformationDialog(const QString& caption, const QString& text) = 0;
  // Yes/No; true for yes.
  virtual bool Confirm(const QString& text) = 0;
  // The chosen file or folder, none when the user cancelled.
  virtual std::optional<QString> OpenFileName(const TOpenFileRequest& request) = 0;
  virtual void OpenUrl(const QUrl& url) = 0;

  // The application's standard error report: the message, OK, and the user goes on.
  void ReportError(const QString& message) { ErrorDialog(kApplicationTitle, message); }
};

// Modal Qt dialogs over the given window (which may change: the about box
// shows its own).
class TQtDialogService : public TDialogService {
 public:
  void SetParent(QWidget* parent) { FParent = parent; }
  void ShowMessage(const QString& text) override;
  void ErrorDialog(const QString& caption, const QString& text) override;
  void InformationDialog(const QString& caption, const QString& text) override;
  bool Confirm(const QString& text) override;
  std::optional<QString> OpenFileName(const TOpenFileRequest& request) override;
  void OpenUrl(const QUrl& url) override;

 private:
  QWidget* FParent = nullptr;
};

}  // namespace varkelo
