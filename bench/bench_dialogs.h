// The window benchmarks' dialog service: the file dialog answered from a
// list of paths in turn (the last one repeated), any other dialog printed
// on standard error, an error remembered, and no confirmation given.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/dialogs/dialog_service.h"

namespace varkelo {

class TBenchDialogs : public TDialogService {
 public:
  explicit TBenchDialogs(QStringList paths) : FPaths(std::move(paths)) {}
  void ShowMessage(const QString& text) override { Print("message", text); }
  void ErrorDialog(const QString& caption, const QString& text) override {
    FFailed = true;
    Print(caption, text);
  }
  void InformationDialog(const QString& caption, const QString& text) override {
    Print(caption, text);
  }
  bool Confirm(const QString& text) override {
    Print("confirm", text);
    return false;
  }
  std::optional<QString> OpenFileName(const TOpenFileRequest& /*request*/) override {
    if (FPaths.empty()) return std::nullopt;
    return FPaths.size() > 1 ? FPaths.takeFirst() : FPaths.front();
  }
  void OpenUrl(const QUrl& /*url*/) override {}
  bool Failed() const { return FFailed; }

 private:
  static void Print(const QString& caption, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
  }
  QStringList FPaths;
  bool FFailed = false;
};

}  // namespace varkelo
