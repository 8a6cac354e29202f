// A migration's report as the command prints it on stdout: a table of the
// tables (table, records, rows, checksum matched, time, errors), then each
// table's errors and warnings in full, the relations and the default values.
#pragma once

#include <ostream>

#include "cli/language.h"
#include "transfer/migration/migration_report.h"

namespace varkelo::cli {

void PrintMigrationReport(const TMigrationReport& report, const TLanguage& language,
                          std::ostream& out);

}  // namespace varkelo::cli
