#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "transfer/run/copy_run.h"

namespace varkelo::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

TProgressBar::TProgressBar(const TMessageCatalogue& messages)
    : FMessages(messages), FTerminal(isatty(STDERR_FILENO) == 1) {}

TProgressBar::~TProgressBar() {
  if (FDrawn) std::cerr << '\n' << std::flush;
}

void TProgressBar::Show(std::int64_t done, std::int64_t total) {
  FDone = done;
  FTotal = total;
  if (!FTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (FDrawn && now - FLastDraw < kRedrawInterval) return;
  FLastDraw = now;
  Draw();
}

void TProgressBar::Draw() {
  const std::int64_t total = std::max<std::int64_t>(FTotal, 1);
  const auto filled =
      static_cast<int>(std::clamp<std::int64_t>(FDone * kBarWidth / total, 0, kBarWidth));
  const auto percent = std::clamp<std::int64_t>(FDone * 100 / total, 0, 100);
  std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << percent
            << "% " << FMessages.Render(ProgressText(FDone, FTotal)) << "\x1b[K" << std::flush;
  FDrawn = true;
}

void TProgressBar::Finish() {
  if (!FTerminal || !FDrawn) return;
  Draw();
  std::cerr << '\n' << std::flush;
  FDrawn = false;
}

}  // namespace varkelo::cli
