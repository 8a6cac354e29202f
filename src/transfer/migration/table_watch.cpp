#include "transfer/migration/table_watch.h"

namespace varkelo {

namespace {

constexpr auto kTellEvery = std::chrono::milliseconds(100);

}  // namespace

TTableWatch::TTableWatch(const TMigrationEvents& events, std::size_t tables, std::int64_t records)
    : FEvents(events) {
  FProgress.Tables = tables;
  FProgress.RecordsTotal = records;
}

void TTableWatch::Begin(const std::string& table, TTableStep step, std::int64_t total) {
  FProgress.InFlight = {{table, step, 0, total}};
  Tell();
}

bool TTableWatch::Check(std::int64_t done) {
  if (!FStopped && FEvents.ShouldStop && FEvents.ShouldStop()) FStopped = true;
  if (!FProgress.InFlight.empty()) FProgress.InFlight.front().Done = done;
  if (std::chrono::steady_clock::now() - FLastTold >= kTellEvery) Tell();
  return FStopped;
}

void TTableWatch::End() {
  if (!FProgress.InFlight.empty()) FProgress.RecordsDone += FProgress.InFlight.front().Total;
  FProgress.InFlight.clear();
  ++FProgress.TablesDone;
  Tell();
}

void TTableWatch::Tell() {
  FLastTold = std::chrono::steady_clock::now();
  if (!FEvents.OnProgress) return;
  TMigrationProgress progress = FProgress;
  for (const TTableInFlight& table : progress.InFlight) progress.RecordsDone += table.Done;
  FEvents.OnProgress(progress);
}

}  // namespace varkelo
