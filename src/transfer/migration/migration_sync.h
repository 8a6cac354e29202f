// A sync of an earlier migration, for a cut-over: every table already
// migrated brought in line with its file, in one transaction over all of
// them, with the foreign keys the migration made deferred to its commit.
// Each table and its file stream side by side in key order (the record's
// number), and each difference is mended as it is met (table_sync.h): a
// record changed or a row changed on the server updates the row, a record
// appended inserts one, a record deleted (or, with the deleted column, its
// flag changed) deletes it (updates it). A file packed since (its records
// numbered otherwise) is loaded again whole. A table whose fields changed
// is left as it is, or loaded again whole when asked. Tables new in the
// sources are migrated once the sync has committed; tables gone from them
// are reported, never dropped. A stop or a failure rolls everything back:
// running the sync again is always safe.
#pragma once

#include "base/format_settings.h"
#include "sql/drivers/sql_driver.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/migration/migration_report.h"
#include "transfer/migration/recorded_tables.h"
#include "transfer/run/run_options.h"

namespace varkelo {

// The family has the statements a sync needs.
bool CanSyncMigration(const TServerFamily& family);

// Raises before anything is changed: the server's errors, ETransferError
// when it holds no migration, its family cannot sync, or a given option
// contradicts a migration. Afterwards every failure is in the report.
TMigrationReport SyncMigration(const TMigrationPlan& plan, const TRunOptions& options,
                               const TGivenOptions& given, bool reloadChanged,
                               const TSqlSettings& server, const TFormatSettings& settings,
                               const TMigrationEvents& events = {});

}  // namespace varkelo
