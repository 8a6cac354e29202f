// The copy run that "Importa" starts and "Riprendi" resumes: the pages
// disabled, the session's run with the window brought up to date and events
// let through at most about 30 times a second, "Interrompi" in the status
// strip to stop before the next record, and the end: the summary's closing
// lines and "Import terminato.", or the report of a stop or a failure, after
// which "Riprendi" goes on from what the server holds.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <sstream>

#include "app/dialogs/guarded.h"
#include "app/form1.h"
#include "app/utf8_text.h"
#include "transfer/run/run_pace.h"
#include "transfer/run_summary.h"

namespace varkelo {

namespace {

// Often enough to look continuous; rarely enough that drawing and event
// handling cost the run next to nothing.
constexpr auto kRefreshInterval = std::chrono::milliseconds(33);

// The bar's own text: the percentage.
constexpr const char* kPercentFormat = "%p%";

constexpr const char* kStopAndQuitQuestion = "È in corso un import. Interromperlo e uscire?";

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void TForm1::ResumeButtonClick() {
  FSession.PrepareResume();
  RunImport();
}

void TForm1::StopButtonClick() {
  FStopRequested = true;
  StopButton->setEnabled(false);
}

void TForm1::AskToStopAndQuit() {
  if (FQuitRequested || !FDialogs.Confirm(kStopAndQuitQuestion)) return;
  FQuitRequested = true;
  StopButtonClick();
}

void TForm1::RunImport() {
  PageControl1->setEnabled(false);
  FRunning = true;
  FStopRequested = false;
  ResumeButton->hide();
  StopButton->setEnabled(true);
  StopButton->show();
  FitStatusStrip();
  // Whatever the end, the window recovers: the pages enabled, the last
  // progress shown, and a new file choice and preparation are needed, so the
  // statements of this run are never sent again; what was committed stays.
  const auto end = [this] {
    FRunning = false;
    StopButton->hide();
    FitStatusStrip();
    ShowRunProgress(false);
    AfterRunState();
  };
  // The failures are reported here rather than by the handler's guard, so
  // that a requested end follows the report instead of closing under it.
  try {
    Button3Click();
    end();
    const TRunOutcome& outcome = FSession.Outcome();
    if (outcome.State != rsStopped) {
      SetStatus(Text(miRunCompleted));
    } else if (!FQuitRequested) {
      // Leaving was what that stop was for; any other stop is reported.
      ShowRunReport(*outcome.Report);
    }
  } catch (const ERunInterrupted& interrupted) {
    end();
    ShowRunReport(interrupted.Report());
  } catch (const std::exception& error) {
    end();
    FDialogs.ReportError(ExceptionMessage(error));
  }
  if (FQuitRequested) QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::Button3Click() {
  FRunView = {};
  FRunView.Start = FRunView.NextRefresh = std::chrono::steady_clock::now();
  TImportRunEvents events;
  events.OnStatement = [this](TStatementKind kind, const std::string& statement) {
    if (kind != skInsert) return;
    FRunView.Statement = statement;
    FRunView.StatementChanged = true;
  };
  events.OnProgress = [this](std::int64_t done, std::int64_t total) {
    FRunView.Done = done;
    FRunView.Total = total;
    FRunView.Reported = true;
    Pace();
  };
  events.ShouldStop = [this] {
    Pace();
    return FStopRequested;
  };
  const TRunOutcome& outcome = FSession.Run(events);
  ShowRunProgress(false);
  if (outcome.State == rsStopped) return;
  Memo3->appendPlainText(Text(RunEndLine(outcome.Result.Records, outcome.Result.Resumed,
                                         outcome.Total, SecondsSince(FRunView.Start))));
  Memo3->appendPlainText(Text(miImportFinished));
  FDialogs.InformationDialog("Import", Text(miImportFinished));
}

void TForm1::Pace() {
  if (std::chrono::steady_clock::now() < FRunView.NextRefresh) return;
  ShowRunProgress(true);
  QCoreApplication::processEvents();
  // Counted from after the events, so that a dialog held open during the
  // run is not followed by a burst of refreshes.
  FRunView.NextRefresh = std::chrono::steady_clock::now() + kRefreshInterval;
}

void TForm1::ShowRunProgress(bool running) {
  if (FRunView.StatementChanged) {
    Memo1->setPlainText(Text(FRunView.Statement));
    FRunView.StatementChanged = false;
  }
  if (!FRunView.Reported) return;
  ProgressBar1->setValue(
      static_cast<int>(std::min<std::int64_t>(FRunView.Done, ProgressBar1->maximum())));
  const TRunPace pace{FRunView.Done, FRunView.Total,
                      FRunView.Done - FSession.Outcome().Result.Resumed,
                      SecondsSince(FRunView.Start)};
  if (!running) {
    SetStatus(Text(ProgressText(pace.Done, pace.Total)));
    ProgressBar1->setFormat(kPercentFormat);
    return;
  }
  SetStatus(Text(ProgressPaceText(pace)));
  // The time left goes on the bar, where there is room for it beside the
  // percentage; the caption keeps the progress and the pace.
  const std::optional<TMessage> left = TimeLeftText(pace);
  ProgressBar1->setFormat(left ? QString(kPercentFormat) + " — " + Text(*left)
                               : QString(kPercentFormat));
}

void TForm1::AfterRunState() {
  PageControl1->setEnabled(true);
  BitBtn7->setEnabled(false);
  BitBtn6->setEnabled(false);
  BitBtn3->setEnabled(FSession.SourceChosen());
  BitBtn9->setEnabled(true);
  ResumeButton->setVisible(FSession.CanResume());
}

void TForm1::ShowRunReport(const TRunReport& report) {
  std::string text = ItalianMessages().Render(RunReportInWords(report));
  text += "\nCon «Riprendi» l'import continua dal record " + std::to_string(report.Stored + 1);
  text += report.Stopped ? "." : ", una volta corretta la causa.";
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) Memo3->appendPlainText(Text(line));
  if (report.Stopped)
    FDialogs.InformationDialog("Import", Text(text));
  else
    FDialogs.ReportError(Text(text));
}

}  // namespace varkelo
