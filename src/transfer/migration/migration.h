// A migration run over its plan: several connections at once, one per job.
//
// First, on a connection of its own, the migration looks at what the server
// holds: without Resume or Empty a destination table that exists already
// refuses the run before anything is sent. Then it makes its state table
// (kMigrationStateTable), empties what Empty asks for (children before
// their parents), and creates every table that is not there yet, without
// its primary key. Then the jobs load the tables, largest first, each
// making its table's keys and indexes and verifying it (table_migration.h);
// with Resume, a table the state table records as verified from the same
// file is skipped, and a partly loaded one goes on from its rows. Once
// every table has arrived, the containers' relations become foreign keys
// where the data holds them (the orphan rows are counted otherwise), and the
// default values that map become column defaults. Nothing is made twice:
// constraints and indexes are looked up by name first.
//
// The migration's state lives on the server, in the state table: it sits
// with the data it describes, so a table dropped or restored there cannot
// disagree with it, a migration can be resumed from another machine, and
// the source folders are never written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/format_settings.h"
#include "sql/drivers/sql_driver.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/migration/migration_report.h"
#include "transfer/migration/table_migration.h"
#include "transfer/run/run_options.h"

namespace varkelo {

struct TTableInFlight {
  std::string Table;
  TTableStep Step = tsLoad;
  std::int64_t Done = 0;
  std::int64_t Total = 0;
};

struct TMigrationProgress {
  std::vector<TTableInFlight> InFlight;
  // Tables finished (whatever their outcome) and every table to load.
  std::size_t TablesDone = 0;
  std::size_t Tables = 0;
  // Records sent or skipped so far, of all records of the tables to load.
  std::int64_t RecordsDone = 0;
  std::int64_t RecordsTotal = 0;
};

struct TMigrationEvents {
  // From the caller's thread, about ten times a second while the jobs run.
  std::function<void(const TMigrationProgress&)> OnProgress;
  // From the caller's thread as often: true stops every job at its next
  // record and starts no other table.
  std::function<bool()> ShouldStop;
  // From a job's thread, between a table's load and its verification.
  std::function<void(const std::string& table)> BeforeVerification;
  // From a job's thread, once a table's outcome is known: its index among
  // the plan's tables and its report.
  std::function<void(std::size_t table, const TTableReport& report)> AfterTable;
};

// Raises before anything is sent: the server's errors while looking, and
// ETransferError for a plan with a refusal and for tables that exist without
// Resume or Empty. Afterwards
// every failure is in the report.
TMigrationReport RunMigration(const TMigrationPlan& plan, const TRunOptions& options,
                              const TSqlSettings& server, const TFormatSettings& settings,
                              const TMigrationEvents& events = {});

}  // namespace varkelo
