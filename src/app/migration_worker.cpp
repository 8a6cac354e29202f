#include "app/migration_worker.h"

#include "transfer/migration/migration_sync.h"
#include "transfer/migration/migration_verify.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

TMigrationWorker::TMigrationWorker(TMigrationTask task, TMigrationPlan plan, TRunOptions options,
                                   TSqlSettings server, TFormatSettings settings)
    : FTask(task),
      FPlan(std::move(plan)),
      FOptions(std::move(options)),
      FServer(std::move(server)),
      FSettings(std::move(settings)),
      FThread([this] { Run(); }) {}

TMigrationWorker::~TMigrationWorker() {
  RequestStop();
}

TMigrationNews TMigrationWorker::TakeNews() {
  const std::lock_guard lock(FMutex);
  return std::exchange(FNews, {});
}

void TMigrationWorker::Run() {
  TMigrationEvents events;
  events.OnProgress = [this](const TMigrationProgress& progress) {
    const std::lock_guard lock(FMutex);
    FNews.Progress = progress;
  };
  events.ShouldStop = [this] { return FStop.load(); };
  events.AfterTable = [this](std::size_t table, const TTableReport& report) {
    const std::lock_guard lock(FMutex);
    FNews.Tables.emplace_back(table, report);
  };
  try {
    TMigrationReport report = RunTask(events);
    const std::lock_guard lock(FMutex);
    FReport = std::move(report);
  } catch (const std::exception& error) {
    const std::lock_guard lock(FMutex);
    FFailure = MessageOf(error);
  }
  FFinished = true;
}

TMigrationReport TMigrationWorker::RunTask(const TMigrationEvents& events) const {
  // No option is given: each table as the migration recorded it.
  const TGivenOptions recorded;
  switch (FTask) {
    case mtVerify:
      return VerifyMigration(FPlan, FOptions, recorded, FServer, FSettings, events);
    case mtSync:
      return SyncMigration(FPlan, FOptions, recorded, false, FServer, FSettings, events);
    case mtMigrate:
      break;
  }
  return RunMigration(FPlan, FOptions, FServer, FSettings, events);
}

}  // namespace varkelo
