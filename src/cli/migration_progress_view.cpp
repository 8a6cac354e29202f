// Drawing the migration's progress lines.
#include "cli/migration_progress_view.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace varkelo::cli {

namespace {

constexpr std::size_t kNameWidth = 24;

// The steps' words, in the order of TTableStep.
constexpr TCliText kStepTexts[] = {ctStepLoad, ctStepKeys, ctStepIndexes, ctStepVerify};

std::string Clock(std::int64_t seconds) {
  const std::int64_t minutes = seconds / 60;
  std::string text = std::to_string(minutes / 60) + ":";
  const auto twoDigits = [](std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
  };
  return text + twoDigits(minutes % 60) + ":" + twoDigits(seconds % 60);
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return text + std::string(width - text.size(), ' ');
}

}  // namespace

TMigrationProgressView::TMigrationProgressView(const TLanguage& language)
    : FLanguage(language),
      FTerminal(isatty(STDERR_FILENO) == 1),
      FStart(std::chrono::steady_clock::now()) {}

TMigrationProgressView::~TMigrationProgressView() {
  Clear();
}

void TMigrationProgressView::Clear() {
  if (!FTerminal || FLines == 0) return;
  std::cerr << BackToFirstLine() << "\x1b[J" << std::flush;
  FLines = 0;
}

std::string TMigrationProgressView::BackToFirstLine() const {
  std::string text = "\r";
  if (FLines > 1) text += "\x1b[" + std::to_string(FLines - 1) + "A";
  return text;
}

void TMigrationProgressView::Show(const TMigrationProgress& progress) {
  if (!FTerminal) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  std::string text = BackToFirstLine();
  for (const TTableInFlight& table : progress.InFlight) {
    const std::int64_t total = std::max<std::int64_t>(table.Total, 1);
    const auto percent = std::clamp<std::int64_t>(table.Done * 100 / total, 0, 100);
    text += "  " + Padded(table.Table, kNameWidth) + " " +
            Padded(FLanguage.Text(kStepTexts[table.Step]), 9) + std::to_string(table.Done) + "/" +
            std::to_string(table.Total) + " (" + std::to_string(percent) + "%)\x1b[K\n";
  }
  const double rate = seconds > 0 ? static_cast<double>(progress.RecordsDone) / seconds : 0;
  text += FLanguage.Text(ctMigrationProgress,
                         {std::to_string(progress.TablesDone), std::to_string(progress.Tables),
                          std::to_string(static_cast<std::int64_t>(rate))});
  if (rate > 0 && progress.RecordsTotal > progress.RecordsDone)
    text += FLanguage.Text(
        ctMigrationTimeLeft,
        {Clock(static_cast<std::int64_t>(
            static_cast<double>(progress.RecordsTotal - progress.RecordsDone) / rate))});
  text += "\x1b[K\x1b[J";
  std::cerr << text << std::flush;
  FLines = progress.InFlight.size() + 1;
}

}  // namespace varkelo::cli
