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

TMessage DurationText(double seconds) {
  seconds = std::max(seconds, 0.0);
  if (seconds < 9.95) {
    const auto tenths = std::llround(seconds * 10);
    return {miDurationTenths, {tenths / 10, tenths % 10}};
  }
  const long long whole = std::llround(seconds);
  if (whole < 60) return {miDurationSeconds, {whole}};
  if (whole < 3600) return {miDurationMinutes, {whole / 60, TwoDigits(whole % 60)}};
  const long long minutes = std::llround(seconds / 60);
  return {miDurationHours, {minutes / 60, TwoDigits(minutes % 60)}};
}

TMessage ProgressPaceText(const TRunPace& pace) {
  TMessage progress = ProgressText(pace.Done, pace.Total);
  if (const auto perSecond = RecordsPerSecond(pace))
    return {miProgressPace, {std::move(progress), std::llround(*perSecond)}};
  return progress;
}

std::optional<TMessage> TimeLeftText(const TRunPace& pace) {
  const auto perSecond = RecordsPerSecond(pace);
  const std::int64_t left = pace.Total - pace.Done;
  if (!perSecond || left <= 0) return std::nullopt;
  return TMessage(miTimeLeft, {DurationText(static_cast<double>(left) / *perSecond)});
}

}  // namespace varkelo
