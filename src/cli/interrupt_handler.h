// Ctrl-C and SIGTERM ask a long run to stop where nothing is half-sent: while
// a handler lives the first such signal is only noted, for the run's stop
// question to read; the handler is reset by it, so a second signal ends the
// program the usual way.
#pragma once

#include <csignal>

namespace varkelo::cli {

class TInterruptHandler {
 public:
  TInterruptHandler();
  ~TInterruptHandler();
  TInterruptHandler(const TInterruptHandler&) = delete;
  TInterruptHandler& operator=(const TInterruptHandler&) = delete;

  static bool Requested();

 private:
  struct sigaction FPreviousInt {};
  struct sigaction FPreviousTerm {};
};

// The exit code of a run stopped by a signal.
inline constexpr int kInterruptedExitCode = 130;

}  // namespace varkelo::cli
