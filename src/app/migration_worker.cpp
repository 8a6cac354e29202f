#include "app/migration_worker.h"

#include "transfer/values/transfer_error.h"

namespace varkelo {

TMigrationWorker::TMigrationWorker(TMigrationPlan plan, TRunOptions options, TSqlSettings server,
                                   TFormatSettings settings)
    : FPlan(std::move(plan)),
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
    TMigrationReport report = RunMigration(FPlan, FOptions, FServer, FSettings, events);
    const std::lock_guard lock(FMutex);
    FReport = std::move(report);
  } catch (const std::exception& error) {
    const std::lock_guard lock(FMutex);
    FFailure = MessageOf(error);
  }
  FFinished = true;
}

}  // namespace varkelo
