// The folder the source file dialog opens in: the folder of the file last
// chosen, remembered between runs of the program in a small settings file,
// or the user's home folder while none is remembered or it is gone.
#pragma once

#include <QString>

namespace varkelo {

class TSourceFolder {
 public:
  // Kept in `settingsPath`; empty: varkelo/varkelo.conf under the user's
  // configuration folder ($XDG_CONFIG_HOME, normally ~/.config).
  explicit TSourceFolder(QString settingsPath);

  QString Folder() const;
  // The folder of `chosenFile` becomes the one the dialog opens in.
  void Remember(const QString& chosenFile) const;
  // A chosen folder becomes the one the dialog opens in, where its tables are.
  void RememberFolder(const QString& chosenFolder) const;

 private:
  QString FSettingsPath;
};

}  // namespace varkelo
