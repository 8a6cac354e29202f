// What the program does to the application before it creates the window:
// the title "ORBA Varkelo" as the application's name only (a display name
// would be added by Qt to the title of every window and dialog, on X11 and
// Wayland alike), and Qt's own Italian translation (qtbase_it, from Debian's
// Qt 6 translations), so that the texts Qt itself supplies — the file dialog,
// the standard buttons of message boxes, the edits' context menus — speak
// Italian like the rest of the window.
#pragma once

#include <QCoreApplication>

namespace varkelo {

// False when the translation file is not there (Qt's texts then stay
// English). The translation belongs to `application`.
bool SetUpApplication(QCoreApplication& application);

}  // namespace varkelo
