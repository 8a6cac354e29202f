// Opens the .dbf file an import, a script, a dump or an info reads, with the
// text forms following the user's regional settings. The wizard opens it
// read-write and shared, as its preview may write through it; the
// command-line tool read-only, so the file stays exactly as it was, reading
// ahead since it walks the table once, front to back. A run walks the
// wizard's table the same way, and reads ahead while it goes.
#pragma once

#include <cstddef>
#include <string>

#include "dbf/dbf_table.h"

namespace varkelo {

enum TSourceAccess { saShared, saReadOnly };

void OpenSourceTable(TDbfTable& table, const std::string& path, TSourceAccess access);

// While it lives, the table's records come from a window of the file read
// ahead, as a walk through the whole table wants them, rather than each by a
// read of its own; then the table reads as it did before.
class TWholeTableRead {
 public:
  explicit TWholeTableRead(TDbfTable& table);
  ~TWholeTableRead();
  TWholeTableRead(const TWholeTableRead&) = delete;
  TWholeTableRead& operator=(const TWholeTableRead&) = delete;

 private:
  TDbfTable& FTable;
  const std::size_t FBefore;
};

// The absolute path of the file, as the summary names it.
std::string SourcePath(const std::string& path);

}  // namespace varkelo
