// The statements the copy run and the server indexes send, built from the
// table name and the family table (server_family.h): counting and emptying
// the destination, the resume check on its key, the key's sequence, the
// primary key added after a bulk load, PostgreSQL's bulk load itself, the
// index statements, and a migration's keys and foreign keys. Table and column names go in as given:
// columns already quoted by ColumnName, the table name as the user typed it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/server_family.h"

namespace varkelo {

std::string CountStatement(std::string_view table);
std::string DeleteAllStatement(std::string_view table);
// The highest key in the table.
std::string LastKeyStatement(std::string_view table);

// One column of the row the resume check compares: its name and what the
// run would send for it, a literal, or none for an absent value (sent as NULL).
struct TStoredColumn {
  std::string_view Name;
  std::optional<std::string_view> Literal;
};
// The number (1..n) of the first column of the row with key `key` that
// differs from what the run would send, 0 when none does; compared by the
// server, which reads each literal as it reads the INSERT's.
std::string FirstDifferingColumnStatement(std::string_view table, std::int64_t key,
                                          const std::vector<TStoredColumn>& columns);

// The family's key sequence set to go on after `last` (at 1 when it is 0);
// none where the server numbers the key by itself.
std::optional<std::string> KeySequenceStatement(const TServerFamily& family, std::string_view table,
                                                std::int64_t last);
// PostgreSQL's serial column: its sequence goes on after `last`.
std::string SetSerialStatement(std::string_view table, std::int64_t last);
// PostgreSQL: the type of a column (its catalogue name) of an existing
// table, as format_type gives it; no row when either is not there.
std::string ColumnTypeStatement(std::string_view table, std::string_view column);
// The key column made the primary key, after a bulk load (pkAfterLoad).
std::string AddPrimaryKeyStatement(std::string_view table);

// Names or expressions joined by ", ", as a statement lists them.
std::string ColumnList(std::span<const std::string> columns);
// PostgreSQL's bulk load: "copy T (a, b) from stdin", with "with (freeze)"
// for a table created or emptied in the same transaction, whose rows nobody
// else can see before the commit.
std::string CopyFromStdinStatement(std::string_view table, const std::vector<std::string>& columns,
                                   bool freeze);
// Empties a table at once; in a transaction, what a frozen copy needs.
std::string TruncateStatement(std::string_view table);
// Memory for building an index in this transaction only.
std::string SortMemoryStatement(std::int64_t kibibytes);

// CREATE INDEX name ON table (keys), or CREATE UNIQUE INDEX.
std::string CreateIndexStatement(std::string_view name, std::string_view table,
                                 std::string_view keys, bool unique);

// The columns (quoted, joined by ", ") made the table's primary key, under
// the constraint name given.
std::string AddPrimaryKeyConstraintStatement(std::string_view table, std::string_view name,
                                             std::string_view columns);
// The child's columns made to refer to the parent's, under the name given.
std::string AddForeignKeyStatement(std::string_view child, std::string_view name,
                                   const std::vector<std::string>& childColumns,
                                   std::string_view parent,
                                   const std::vector<std::string>& parentColumns);
std::string DropConstraintStatement(std::string_view table, std::string_view name);
// The child's rows with a value in every key column and no parent row with
// the same values: the rows a foreign key would refuse.
std::string OrphanCountStatement(std::string_view child,
                                 const std::vector<std::string>& childColumns,
                                 std::string_view parent,
                                 const std::vector<std::string>& parentColumns);

}  // namespace varkelo
