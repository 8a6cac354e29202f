// Preview benchmark: the wizard window (offscreen) chooses a table on its
// Sorgente page and shows it in the preview grid; then the grid jumps to the
// last row (Ctrl+End, which also moves the table there), the first time and
// five more times from the first row. Prints the time until the preview is
// painted, the times of the jump until painted, and the peak
// resident memory, so runs on tables of different sizes show whether memory
// stays flat.
//
// Usage: varkelo-preview-bench TABLE.dbf
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/form1.h"
#include "bench_dialogs.h"
#include "peak_memory.h"

namespace varkelo {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace
}  // namespace varkelo

int main(int argc, char* argv[]) {
  using namespace varkelo;
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: varkelo-preview-bench TABLE.dbf\n");
    return 2;
  }
  QTemporaryDir scratch;
  const std::string servers = scratch.filePath("servers.csv").toStdString();
  std::ofstream(servers) << "descr,host,port,user,pass,database,dbtype\n"
                            "Prova,127.0.0.1,5432,u,p,d,postgresql\n";
  TBenchDialogs dialogs({QString::fromLocal8Bit(argv[1])});
  TForm1 form(dialogs, {servers, scratch.filePath("varkelo.conf")});
  form.show();
  form.BitBtn1->click();
  QApplication::processEvents();
  const long rssBefore = PeakRssKiB();

  const auto open = std::chrono::steady_clock::now();
  form.Button1->click();
  form.DBGrid1->viewport()->repaint();
  const double openMs = MillisecondsSince(open);

  form.DBGrid1->setFocus();
  const auto jumpToLast = [&form] {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(form.DBGrid1, Qt::Key_End, Qt::ControlModifier);
    form.DBGrid1->viewport()->repaint();
    return MillisecondsSince(start);
  };
  const double jumpMs = jumpToLast();
  std::vector<double> again;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(form.DBGrid1, Qt::Key_Home, Qt::ControlModifier);
    form.DBGrid1->viewport()->repaint();
    again.push_back(jumpToLast());
  }
  std::sort(again.begin(), again.end());

  const QModelIndex last = form.DBGrid1->currentIndex();
  std::printf("records %d, grid window of %d rows, last row shows %s (table on record %d)\n",
              form.Session().Source().RecordCount(), form.DBGrid1->model()->rowCount(),
              form.DBGrid1->model()->data(last.siblingAtColumn(0)).toString().toUtf8().constData(),
              form.Session().Source().RecNo());
  std::printf("preview shown: %.1f ms\njump to last row: %.1f ms (median of 5 more: %.1f ms)\n",
              openMs, jumpMs, again[again.size() / 2]);
  std::printf("peak RSS: %.1f MiB (%.1f MiB before the table was chosen)\n", MiB(PeakRssKiB()),
              MiB(rssBefore));
  return 0;
}
