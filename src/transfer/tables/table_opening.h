// The table files the engine reads, and their opening: an import's, a
// script's, a dump's and an info's with the text forms following the
// user's regional settings. The wizard opens its table read-write and
// shared, as its preview may write through it; the command-line tool
// read-only, so the file stays exactly as it was, reading ahead since it
// walks the table once, front to back. A migration opens each of its tables
// read-only too, with the settings it took once for all its jobs (the
// process locale is not read from their threads). A run walks the wizard's
// table the same way, and reads ahead while it goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/format_settings.h"
#include "data/source_table.h"

namespace varkelo {

// A table file (.dbf), closed.
std::unique_ptr<TSourceTable> NewSourceTable();

// `table` named by `path` in its messages.
void OpenSourceTable(TSourceTable& table, const std::string& path, TSourceAccess access);
void OpenMigrationTable(TSourceTable& table, const std::string& file,
                        const TFormatSettings& settings, TMissingMemo missingMemo);

// While it lives, the table's records come from a window of the file read
// ahead, as a walk through the whole table wants them, rather than each by a
// read of its own; then the table reads as it did before.
class TWholeTableRead {
 public:
  explicit TWholeTableRead(TSourceTable& table);
  ~TWholeTableRead();
  TWholeTableRead(const TWholeTableRead&) = delete;
  TWholeTableRead& operator=(const TWholeTableRead&) = delete;

 private:
  TSourceTable& FTable;
  const std::size_t FBefore;
};

// The absolute path of the file, as the summary names it.
std::string SourcePath(const std::string& path);

}  // namespace varkelo
