// A main window over a connection list and source tables written by the test,
// with the recording dialog service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/form1.h"
#include "recording_dialogs.h"
#include "support/dbf_builder.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"

namespace varkelo::test {

class TFormTest : public ::testing::Test {
 protected:
  void SetUp() override { Application(); }

  // The window over servers.csv with these lines (none: no file at all),
  // remembering its state in the test's folder.
  TForm1& Start(const std::string& serversLines) {
    if (!serversLines.empty()) FFolder.Write("servers.csv", serversLines);
    FForm = std::make_unique<TForm1>(FDialogs,
                                     TForm1Settings{FFolder.File("servers.csv"), StatePath()});
    return *FForm;
  }

  QString StatePath() const { return QString::fromStdString(FFolder.File("window.conf")); }

  std::string WriteTable(const std::string& name, const TDbfBuilder& builder) {
    return builder.WriteTo(FFolder.Path() / name);
  }

  // Sorgente's file selection answered with `path`.
  void ChooseFile(const std::string& path) {
    FDialogs.FileAnswers.push_back(path);
    FForm->Button1->click();
  }

  static std::vector<std::string> Lines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QString text = memo->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
  }

  TTempFolder FFolder;
  TRecordingDialogs FDialogs;
  std::unique_ptr<TForm1> FForm;
};

}  // namespace varkelo::test
