// What a user decides about a run, whichever face asks: the window, `import`
// (one table) or `migrate` (whole databases), and each face's defaults.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"
#include "sql/families/server_family.h"

namespace varkelo {

// exact: one INSERT per record, each committed by itself. batch: transactions
// of BatchSize records (one bulk load each where the family has one). copy:
// one bulk load for the whole table in one transaction, all or nothing.
enum TCopyMode { cmExact, cmBatch, cmCopy };

// "exact", "batch", "copy".
std::optional<TCopyMode> CopyModeOfName(std::string_view name);
std::string_view CopyModeName(TCopyMode mode);

struct TRunOptions {
  // --- One table.
  std::string TableName = {};  // as typed: no trimming, quoting or case change
  bool CreateTable = true;
  // --- Every run.
  // Tables that exist already are emptied first; excludes Resume.
  bool Empty = false;
  TCopyMode Mode = cmBatch;
  std::size_t BatchSize = 1000;
  // Plain columns take the values as text; typed ones are of each field's
  // own type, with absent values sent as NULL.
  TColumnTyping Columns = ctPlain;
  // Go on from what the destination holds (see copy_run.h).
  bool Resume = false;
  // Server indexes from the index tags, once the rows are in.
  bool Indexes = false;
  // Records flagged deleted are sent too, each with a last boolean column
  // (kDeletedColumn) telling whether it is; DBF tables only.
  bool IncludeDeleted = false;
  // Memo values whose memo file is missing, or ends before them: read as
  // empty (the window, which asks at the open), an error naming the file,
  // or null values counted in the report.
  TMissingMemo MissingMemo = mmEmpty;
  // --- Whole databases.
  // Database containers (.dbc), folders and table files, as given.
  std::vector<std::string> Sources = {};
  // Tables loaded at once, each over a connection of its own.
  std::size_t Jobs = 1;
  // Foreign keys from the containers' relations.
  bool ForeignKeys = true;
  // The first table that fails stops the others.
  bool FailFast = false;
  // --- Set by a migration for each of its tables.
  // The columns' names, one per field in field order, unquoted; empty: the
  // fields' own names.
  std::vector<std::string> ColumnNames = {};
  // The table was made empty for this run a moment ago and nothing else uses
  // it: a copy that finds it empty empties it again in its own transaction,
  // which lets its rows go in frozen where the family can, so that the key,
  // the indexes and the first reading find nothing left to mark on them.
  bool FreshTable = false;
  // The key column takes each record's number in the file (gaps where
  // records are not sent), so that a row keeps its identity when records
  // before it are deleted later; it goes last, after the deleted column.
  bool RecordNumberKeys = false;
};

// Each face's defaults, side by side. The window's are the wizard's
// ("Creare la tabella di destinazione" ticked, the emptying not); `import`
// takes the same; `migrate` moves whole databases in one COPY per table,
// typed, with their indexes, one table per core.
TRunOptions WindowDefaults();
TRunOptions ImportDefaults();
TRunOptions MigrateDefaults();

}  // namespace varkelo
