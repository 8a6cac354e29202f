// A migration's report as the command prints it on stdout: a table of the
// tables (table, records, rows, checksum matched, time, errors; a sync's
// with what it inserted, updated, deleted and left unchanged instead of the
// records and rows), then each table's errors and warnings in full, the
// relations and the default values, and the run's last word.
#pragma once

#include <ostream>

#include "cli/language.h"
#include "transfer/migration/migration_report.h"

namespace varkelo::cli {

enum TReportKind { rkMigration, rkVerification, rkSync };

void PrintMigrationReport(const TMigrationReport& report, const TLanguage& language,
                          std::ostream& out, TReportKind kind = rkMigration);

}  // namespace varkelo::cli
