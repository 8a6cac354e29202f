// Opens a table a migration moves: read-only, so the file stays exactly as it
// was, reading ahead since the migration walks it front to back, and with
// the format settings taken once for the whole migration (the process
// locale is not read from the jobs' threads).
#pragma once

#include <string>

#include "base/format_settings.h"
#include "dbf/dbf_table.h"

namespace varkelo {

void OpenMigrationTable(TDbfTable& table, const std::string& file, const TFormatSettings& settings);

}  // namespace varkelo
