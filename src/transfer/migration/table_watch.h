// The progress and stop requests of a later verification or sync, which
// works through the tables one at a time on the caller's thread: the events
// of a migration (migration.h), told as often as it tells them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "transfer/migration/migration.h"

namespace varkelo {

class TTableWatch {
 public:
  TTableWatch(const TMigrationEvents& events, std::size_t tables, std::int64_t records);

  void Begin(const std::string& table, TTableStep step, std::int64_t total);
  // Records of the current table done so far; true once the run is to stop.
  bool Check(std::int64_t done);
  void End();
  bool Stopped() const { return FStopped; }

 private:
  void Tell();

  const TMigrationEvents& FEvents;
  TMigrationProgress FProgress;
  std::chrono::steady_clock::time_point FLastTold;
  bool FStopped = false;
};

}  // namespace varkelo
