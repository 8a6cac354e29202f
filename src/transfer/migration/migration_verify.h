// A later verification of a migration: every table of the plan read back
// and compared with its file as the migration's own verification compares
// them (table_verification.h), with the options the state table records
// for it. It writes nothing, on the server or in the files. A table that is
// not on the server, or whose fields changed since, does not match.
#pragma once

#include "base/format_settings.h"
#include "sql/drivers/sql_driver.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/migration/migration_report.h"
#include "transfer/migration/recorded_tables.h"
#include "transfer/run/run_options.h"

namespace varkelo {

// Raises before anything is read: the server's errors, ETransferError when
// it holds no migration or a given option contradicts one. Afterwards
// every failure is in the report; the tables recorded that the sources no
// longer have are its warnings.
TMigrationReport VerifyMigration(const TMigrationPlan& plan, const TRunOptions& options,
                                 const TGivenOptions& given, const TSqlSettings& server,
                                 const TFormatSettings& settings,
                                 const TMigrationEvents& events = {});

}  // namespace varkelo
