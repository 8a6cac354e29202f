// Opens the .dbf file an import, a script, a dump or an info reads, with the
// text forms following the user's regional settings. The wizard opens it
// read-write and shared, as its preview may write through it; the
// command-line tool read-only, so the file stays exactly as it was, reading
// ahead since it walks the table once, front to back.
#pragma once

#include <string>

#include "dbf/dbf_table.h"

namespace varkelo {

enum TSourceAccess { saShared, saReadOnly };

void OpenSourceTable(TDbfTable& table, const std::string& path, TSourceAccess access);

// The absolute path of the file, as the summary names it.
std::string SourcePath(const std::string& path);

}  // namespace varkelo
