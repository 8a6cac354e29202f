// The texts of a run's pace.
#include "transfer/run/run_pace.h"

#include <algorithm>
#include <cmath>

#include "transfer/run/copy_run.h"

namespace varkelo {

namespace {

// Before this much time, or a record, the pace says little.
constexpr double kLeastSecondsForPace = 0.5;

std::string TwoDigits(long long value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string DurationText(double seconds) {
  seconds = std::max(seconds, 0.0);
  if (seconds < 9.95) {
    const auto tenths = std::llround(seconds * 10);
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10) + " s";
  }
  const long long whole = std::llround(seconds);
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + TwoDigits(whole % 60) + " s";
  const long long minutes = std::llround(seconds / 60);
  return std::to_string(minutes / 60) + " h " + TwoDigits(minutes % 60) + " min";
}

std::string ProgressPaceText(const TRunPace& pace) {
  std::string text = ProgressText(pace.Done, pace.Total);
  if (pace.Seconds < kLeastSecondsForPace || pace.DoneThisRun <= 0) return text;
  const double perSecond = static_cast<double>(pace.DoneThisRun) / pace.Seconds;
  text += " — " + std::to_string(std::llround(perSecond)) + " record/s";
  const std::int64_t left = pace.Total - pace.Done;
  if (left > 0) text += ", mancano circa " + DurationText(static_cast<double>(left) / perSecond);
  return text;
}

}  // namespace varkelo
