// Opens the .dbf file an import or a script reads: read-only, so that the
// tool leaves the file exactly as it was, with the text forms following the
// user's regional settings.
#pragma once

#include <string>

#include "dbf/dbf_table.h"

namespace varkelo::cli {

void OpenSourceTable(TDbfTable& table, const std::string& path);

// The absolute path of the file, as the summary names it.
std::string SourcePath(const std::string& path);

}  // namespace varkelo::cli
