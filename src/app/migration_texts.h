// What the migration dialog says about a run: each row's state while its
// table is in flight and once its outcome is known, and the summary line,
// worded for the kind of run (a migration, a verification or a sync).
#pragma once

#include <QString>

#include "app/migration_worker.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/migration_report.h"

namespace varkelo {

QString StepState(const TTableInFlight& table);
QString OutcomeState(const TTableReport& report, TMigrationTask task);
QString SummaryText(const TMigrationReport& report, TMigrationTask task);

}  // namespace varkelo
