// Migration dialog benchmark: the window's "Migra database…" dialog, driven
// through its real widgets, moves a folder of tables into the server:
// "Scegli cartella…" (answered with the folder), "Tabelle in parallelo" set
// to JOBS, then "Avvia", waiting for the run's end. Prints the run's time
// from the click to the summary, how many tables were verified, and the
// peak resident memory before and after the run. Exits 1 when the dialog
// showed an error or some table did not arrive verified.
//
// Usage: varkelo-migration-dialog-bench SERVERS.csv FOLDER JOBS
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/application_setup.h"
#include "app/form1.h"
#include "app/migration_dialog.h"
#include "bench_dialogs.h"
#include "peak_memory.h"

int main(int argc, char* argv[]) {
  using namespace varkelo;
  QApplication application(argc, argv);
  SetUpApplication(application);
  if (argc != 4) {
    std::fprintf(stderr, "usage: varkelo-migration-dialog-bench SERVERS.csv FOLDER JOBS\n");
    return 2;
  }
  TBenchDialogs dialogs({QString::fromLocal8Bit(argv[2])});
  // The folder the file dialog remembers stays with the benchmark, not the user's settings.
  const QTemporaryDir state;
  TForm1 form(dialogs, {argv[1], state.filePath("varkelo.conf")});
  form.show();
  QApplication::processEvents();
  form.MenuItem5->trigger();
  auto* dialog = form.findChild<TMigrationDialog*>();
  if (dialog == nullptr) return 1;
  dialog->JobsBox->setValue(std::atoi(argv[3]));
  dialog->FolderButton->click();
  if (dialogs.Failed() || !dialog->StartButton->isEnabled()) return 1;
  QApplication::processEvents();
  const long rssBefore = PeakRssKiB();

  const auto start = std::chrono::steady_clock::now();
  dialog->StartButton->click();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!dialog->Running()) loop.quit();
  });
  poll.start(1);
  loop.exec();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (dialogs.Failed() || !dialog->Report()) return 1;

  const TMigrationReport& report = *dialog->Report();
  std::size_t verified = 0;
  for (const TTableReport& table : report.Tables)
    if (table.Matched()) ++verified;
  std::printf("tables %zu of %zu verified\nseconds %.3f\n", verified, report.Tables.size(),
              seconds);
  std::printf("peak RSS %.1f MiB (%.1f MiB before the run)\n", MiB(PeakRssKiB()), MiB(rssBefore));
  return report.AllMatched() ? 0 : 1;
}
