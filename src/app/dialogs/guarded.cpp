// Turning escaped exceptions into the standard error report.
#include "app/dialogs/guarded.h"

#include <QTimer>

namespace varkelo {

QString ExceptionMessage(const std::exception& error) {
  return QString::fromUtf8(error.what());
}

void ReportLater(QObject* context, TDialogService& dialogs, const std::exception& error) {
  QTimer::singleShot(
      0, context, [&dialogs, message = ExceptionMessage(error)] { dialogs.ReportError(message); });
}

}  // namespace varkelo
