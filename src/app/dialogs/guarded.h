// The one guard around every handler: an exception that escapes it becomes the
// application's standard error report, and the window stays usable (Qt does
// not let exceptions cross its event loop).
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <utility>

#include "app/dialogs/dialog_service.h"

namespace varkelo {

// The message of an exception as the user reads it.
QString ExceptionMessage(const std::exception& error);

// Runs `handler`; returns false when it raised (the error has been reported).
template <typename THandler>
bool Guarded(TDialogService& dialogs, THandler&& handler) {
  try {
    std::forward<THandler>(handler)();
    return true;
  } catch (const std::exception& error) {
    dialogs.ReportError(ExceptionMessage(error));
  }
  return false;
}

// The same for code that must not open a modal dialog itself (painting, model
// reads): the report is shown once control is back in the event loop, while
// `context` (which must outlive `dialogs`' users) still exists.
void ReportLater(QObject* context, TDialogService& dialogs, const std::exception& error);

}  // namespace varkelo
