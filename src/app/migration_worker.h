// A migration, or a later verification or sync of one, run on a thread of
// its own, so that the dialog's thread only shows what the run reports: the
// engine's latest progress, each table's outcome once it is known, and at
// the end the report, or the failure that refused the run before anything
// was sent. A stop is a flag the engine
// reads at its next check; destroying the worker stops the run and waits
// for it.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/format_settings.h"
#include "sql/drivers/sql_driver.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/recorded_tables.h"

namespace varkelo {

// What the run reported since it was last asked.
struct TMigrationNews {
  std::optional<TMigrationProgress> Progress;
  // Tables (their index in the plan) whose outcome became known.
  std::vector<std::pair<std::size_t, TTableReport>> Tables;
};

enum TMigrationTask { mtMigrate, mtVerify, mtSync };

class TMigrationWorker {
 public:
  // A verification or a sync reads each table with the options the
  // migration recorded for it.
  TMigrationWorker(TMigrationTask task, TMigrationPlan plan, TRunOptions options,
                   TSqlSettings server, TFormatSettings settings);
  ~TMigrationWorker();
  TMigrationWorker(const TMigrationWorker&) = delete;
  TMigrationWorker& operator=(const TMigrationWorker&) = delete;

  void RequestStop() { FStop = true; }
  bool StopRequested() const { return FStop; }
  // The run is over: Report or Failure holds its end.
  bool Finished() const { return FFinished; }
  TMigrationNews TakeNews();
  // Read once Finished.
  const std::optional<TMigrationReport>& Report() const { return FReport; }
  const std::optional<TMessage>& Failure() const { return FFailure; }

 private:
  void Run();
  TMigrationReport RunTask(const TMigrationEvents& events) const;

  const TMigrationTask FTask;
  const TMigrationPlan FPlan;
  const TRunOptions FOptions;
  const TSqlSettings FServer;
  const TFormatSettings FSettings;
  std::mutex FMutex;
  TMigrationNews FNews;
  std::optional<TMigrationReport> FReport;
  std::optional<TMessage> FFailure;
  std::atomic<bool> FStop = false;
  std::atomic<bool> FFinished = false;
  // Last, so that it starts once everything it uses is there.
  std::jthread FThread;
};

}  // namespace varkelo
