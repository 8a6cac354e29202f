// One table of a migration, on one job's connection: its rows loaded (going
// on from what an earlier run left, as a resumed import does), its primary
// key and indexes made, then its verification, and, when it matches, its
// mark in the migration's state table. Every failure is caught and
// reported as the table's, naming the record and field where there is one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/format_settings.h"
#include "sql/sql_connection.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/migration/migration_report.h"
#include "transfer/run/run_options.h"

namespace varkelo {

enum TTableStep : int { tsLoad, tsKeys, tsIndexes, tsVerify };

// What a job is doing, read by the migration's own thread while the job
// writes it.
struct TJobProgress {
  std::atomic<TTableStep> Step = tsLoad;
  std::atomic<std::int64_t> Done = 0;
};

struct TTableJob {
  const TRunOptions& Options;
  const TFormatSettings& Settings;
  // Asked before each record and between the steps; may be asked from
  // another thread than the job's.
  std::function<bool()> ShouldStop;
  // Between the load and the verification, from the job's thread.
  std::function<void(const std::string& table)> BeforeVerification;
};

// `created`: the migration created the table empty moments ago.
TTableReport MigrateTable(const TPlannedTable& table, TSqlConnection& connection,
                          const TTableJob& job, TJobProgress& progress, bool created);

}  // namespace varkelo
