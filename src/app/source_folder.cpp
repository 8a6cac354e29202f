// The remembered folder of the source file dialog, in an INI file.
#include "app/source_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace varkelo {

namespace {

constexpr const char* kFolderKey = "source/folder";

}  // namespace

TSourceFolder::TSourceFolder(QString settingsPath) : FSettingsPath(std::move(settingsPath)) {
  if (FSettingsPath.isEmpty())
    FSettingsPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    "/varkelo/varkelo.conf";
}

QString TSourceFolder::Folder() const {
  const QString folder =
      QSettings(FSettingsPath, QSettings::IniFormat).value(kFolderKey).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void TSourceFolder::Remember(const QString& chosenFile) const {
  RememberFolder(QFileInfo(chosenFile).absolutePath());
}

void TSourceFolder::RememberFolder(const QString& chosenFolder) const {
  QSettings settings(FSettingsPath, QSettings::IniFormat);
  settings.setValue(kFolderKey, QFileInfo(chosenFolder).absoluteFilePath());
}

}  // namespace varkelo
