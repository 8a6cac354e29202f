// Turning escaped exceptions into the standard error report.
#include "app/dialogs/guarded.h"

#include <QTimer>

#include "transfer/messages/message_catalogue.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

QString ExceptionMessage(const std::exception& error) {
  return QString::fromUtf8(ItalianMessages().Render(MessageOf(error)));
}

void ReportLater(QObject* context, TDialogService& dialogs, const std::exception& error) {
  QTimer::singleShot(
      0, context, [&dialogs, message = ExceptionMessage(error)] { dialogs.ReportError(message); });
}

}  // namespace varkelo
