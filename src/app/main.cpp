// varkelo: the wizard window. Starts the application titled "ORBA Varkelo"
// with Qt's own texts in Italian, creates the main window (whose creation
// shows the Server page and opens the connection list beside the program) and
// the hidden about box, and runs the event loop until the application ends.
#include <QApplication>

#include "app/application_setup.h"
#include "app/dialogs/dialog_service.h"
#include "app/form1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  varkelo::SetUpApplication(application);
  varkelo::TQtDialogService dialogs;
  varkelo::TForm1 form1(dialogs, {});
  dialogs.SetParent(&form1);
  form1.show();
  return QApplication::exec();
}
