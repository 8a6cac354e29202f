// The application's name and Qt's Italian translation.
#include "app/application_setup.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "app/dialogs/dialog_service.h"

namespace varkelo {

bool SetUpApplication(QCoreApplication& application) {
  QCoreApplication::setApplicationName(kApplicationTitle);
  // Dates and sizes in Qt's dialogs follow the same language, whatever the
  // machine's; the C library's locale, which the data's formats come from,
  // is left alone.
  const QLocale italian(QLocale::Italian, QLocale::Italy);
  QLocale::setDefault(italian);
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(italian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  translator->setParent(&application);
  return QCoreApplication::installTranslator(translator.release());
}

}  // namespace varkelo
