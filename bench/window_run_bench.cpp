// Window run benchmark: the wizard window, driven through its real widgets,
// imports a table into a server table: Server page, Sorgente (the table
// chosen in the file dialog), Destinazione (the table name, created by the
// run), Importazione, then "Importa". Prints the run's time and records per
// second, whether an accessibility bridge was active, and the peak resident
// memory before and after the run, so runs on tables of different sizes show
// whether memory stays flat. Exits 1 when the window showed an error.
//
// With STOP_AT, "Interrompi" is clicked once the window shows that many
// records stored, then "Riprendi": the time from that click to the first
// statement of the resumed run in the statement box is printed as well.
//
// Usage: varkelo-window-run-bench SERVERS.csv TABLE.dbf DESTINATION [STOP_AT]
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/application_setup.h"
#include "app/form1.h"
#include "bench_dialogs.h"
#include "peak_memory.h"

int main(int argc, char* argv[]) {
  using namespace varkelo;
  QApplication application(argc, argv);
  SetUpApplication(application);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: varkelo-window-run-bench SERVERS.csv TABLE.dbf DESTINATION [STOP_AT]\n");
    return 2;
  }
  TBenchDialogs dialogs({QString::fromLocal8Bit(argv[2])});
  // The folder the file dialog remembers stays with the benchmark, not the user's settings.
  const QTemporaryDir state;
  TForm1 form(dialogs, {argv[1], state.filePath("varkelo.conf")});
  form.show();
  QApplication::processEvents();
  form.BitBtn1->click();
  form.Button1->click();
  form.BitBtn3->click();
  form.Edit1->setText(QString::fromLocal8Bit(argv[3]));
  form.CheckBox2->setChecked(true);
  form.BitBtn5->click();
  if (dialogs.Failed() || form.PageControl1->currentWidget() != form.TabSheet4) return 1;
  QApplication::processEvents();
  const long rssBefore = PeakRssKiB();

  const auto start = std::chrono::steady_clock::now();
  std::optional<double> firstResumedRow;
  if (argc == 5) {
    const int stopAt = std::atoi(argv[4]);
    const QMetaObject::Connection stop =
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
          if (value >= stopAt && form.StopButton->isEnabled()) form.StopButton->click();
        });
    form.BitBtn7->click();
    QObject::disconnect(stop);
    if (dialogs.Failed() || form.ResumeButton->isHidden()) return 1;
    std::printf("stopped after %lld records\n",
                static_cast<long long>(form.Session().Outcome().Result.Stored()));
    const auto click = std::chrono::steady_clock::now();
    const QMetaObject::Connection sent =
        QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, [&] {
          if (!firstResumedRow)
            firstResumedRow =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - click).count();
        });
    form.ResumeButton->click();
    QObject::disconnect(sent);
    if (!firstResumedRow) return 1;
    std::printf("first resumed row %.3f s after Riprendi\n", *firstResumedRow);
  } else {
    form.BitBtn7->click();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (dialogs.Failed()) return 1;

  const std::int64_t records = form.Session().Outcome().Done;
  std::printf("records %lld\nseconds %.3f\nrecords/s %.0f\naccessibility %s\n",
              static_cast<long long>(records), seconds, static_cast<double>(records) / seconds,
              QAccessible::isActive() ? "active" : "inactive");
  std::printf("peak RSS %.1f MiB (%.1f MiB before the run)\n", MiB(PeakRssKiB()), MiB(rssBefore));
  return 0;
}
