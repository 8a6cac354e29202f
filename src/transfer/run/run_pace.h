// The pace of a run as its user reads it: how long something took or will
// take, the progress text that adds the records per second to "Importati k
// su N", and the time left.
#pragma once

#include <cstdint>
#include <optional>

#include "transfer/messages/message.h"

namespace varkelo {

// "0,4 s" below ten seconds, "12 s" below a minute, "3 min 05 s" below an
// hour, "1 h 02 min" beyond.
TMessage DurationText(double seconds);

// Where a run stands after `seconds` since it began: k of N (records resumed
// from an earlier run included) and the records this run sent itself.
struct TRunPace {
  std::int64_t Done = 0;
  std::int64_t Total = 0;
  std::int64_t DoneThisRun = 0;
  double Seconds = 0;
};

// "Importati k su N", followed, once the pace can be told, by the records per
// second.
TMessage ProgressPaceText(const TRunPace& pace);

// The time left at that pace, "mancano 1 min 05 s"; none until the pace can
// be told, and once nothing is left.
std::optional<TMessage> TimeLeftText(const TRunPace& pace);

}  // namespace varkelo
