// The import's progress on stderr: a bar redrawn in place when stderr is a
// terminal, nothing while it runs otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "transfer/messages/message_catalogue.h"

namespace varkelo::cli {

class TProgressBar {
 public:
  // The progress text in the catalogue's language.
  explicit TProgressBar(const TMessageCatalogue& messages);
  // Ends a bar left half-drawn by a failure, so the error gets a line of its own.
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;
  // k records of N; redraws at most every tenth of a second.
  void Show(std::int64_t done, std::int64_t total);
  // The last state and a line break, on a terminal.
  void Finish();

 private:
  void Draw();

  const TMessageCatalogue& FMessages;
  bool FTerminal;
  bool FDrawn = false;
  std::int64_t FDone = 0;
  std::int64_t FTotal = 0;
  std::chrono::steady_clock::time_point FLastDraw;
};

}  // namespace varkelo::cli
