// The signal handler and the flag it sets.
#include "cli/interrupt_handler.h"

namespace varkelo::cli {

namespace {

// Set by the signal handler, read by the run's stop question: the only state
// a handler may touch safely.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void RequestInterrupt(int) {
  interruptRequested = 1;
}

}  // namespace

TInterruptHandler::TInterruptHandler() {
  interruptRequested = 0;
  struct sigaction action {};
  action.sa_handler = RequestInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &FPreviousInt);
  sigaction(SIGTERM, &action, &FPreviousTerm);
}

TInterruptHandler::~TInterruptHandler() {
  sigaction(SIGINT, &FPreviousInt, nullptr);
  sigaction(SIGTERM, &FPreviousTerm, nullptr);
}

bool TInterruptHandler::Requested() {
  return interruptRequested != 0;
}

}  // namespace varkelo::cli
