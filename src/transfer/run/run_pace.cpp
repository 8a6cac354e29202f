// The texts of a run's pace.
#include "transfer/run/run_pace.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "transfer/run/copy_run.h"

namespace varkelo {

namespace {

// Before this much time, or a record, the pace says little.
constexpr double kLeastSecondsForPace = 0.5;

std::string TwoDigits(long long value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

std::optional<double> RecordsPerSecond(const TRunPace& pace) {
  if (pace.Seconds < kLeastSecondsForPace || pace.DoneThisRun <= 0) return std::nullopt;
  return static_cast<double>(pace.DoneThisRun) / pace.Seconds;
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
  if (const auto perSecond = RecordsPerSecond(pace))
    text += " — " + std::to_string(std::llround(*perSecond)) + " record/s";
  return text;
}

std::string TimeLeftText(const TRunPace& pace) {
  const auto perSecond = RecordsPerSecond(pace);
  const std::int64_t left = pace.Total - pace.Done;
  if (!perSecond || left <= 0) return {};
  return "mancano " + DurationText(static_cast<double>(left) / *perSecond);
}

}  // namespace varkelo
