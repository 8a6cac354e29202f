// A family's forms of a database migration: a family that has them can take
// a migration, one without cannot, having no way to verify what it holds.
// Table and column names go in as they come: already quoted by ColumnName.
// Names of constraints and indexes go in plain, as the server folds them;
// every other value as a literal.
//
// The verification reads the table back in key-column order, each column as
// the text the run sent for its value (in COPY's text format), which the
// family gives back through the expression of the column's type, or spelt
// otherwise as that type's spellings say (TColumnText); a NULL as NULL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/families/server_family.h"
#include "sql/families/sync_forms.h"

namespace varkelo {

// The migration's own table on the server: one row per verified table with
// its source file, record count and checksum.
inline constexpr std::string_view kMigrationStateTable = "varkelo_migration";

// A value the runs send in one spelling that the server prints in another.
struct TSpelling {
  std::string_view Sent;
  std::string_view Read;
};

// The canonical text of a column of one type: an expression in which "#"
// stands for the column, and the values it prints otherwise than they were
// sent. A bare column is the cheapest reading: the server then skips
// evaluating the select list.
struct TColumnText {
  // A type as the family's column table writes it ("varchar(#)").
  std::string_view ColumnType;
  std::string_view Expression;
  std::span<const TSpelling> Spellings = {};
};

// A child table's columns referring to a parent's, under a constraint name.
struct TForeignKey {
  std::string_view Child;
  std::string_view Name;
  std::span<const std::string> ChildColumns;
  std::string_view Parent;
  std::span<const std::string> ParentColumns;
};

class TMigrationForms {
 public:
  virtual ~TMigrationForms() = default;

  // --- Names and defaults.
  // The longest name of a constraint or index the server keeps whole.
  virtual std::size_t LongestName() const = 0;
  // A whole number: how many constraints and indexes of the table have that name.
  virtual std::string ObjectCountStatement(std::string_view table, std::string_view name) const = 0;
  // The expression of a default that is the moment of the insert.
  virtual std::string_view CurrentTimestamp() const = 0;
  // The column's default value made `value` (a literal or CurrentTimestamp).
  virtual std::string ColumnDefaultStatement(std::string_view table, std::string_view column,
                                             std::string_view value) const;

  // --- Where the server cannot add keys or defaults to a table that exists:
  // the table's script declares its foreign keys and defaults, its key
  // column is its primary key from its creation on, and the other keys
  // become unique indexes after the load. The jobs then load with the
  // foreign keys unchecked (LoadSettings), and the relations count the rows
  // that break them once every table is in.
  virtual bool DeclaresKeysAtCreation() const { return false; }
  // The statements each job's session runs before it loads.
  virtual std::span<const std::string_view> LoadSettings() const { return {}; }
  // How many tables the server takes at once: one where a file has one writer.
  virtual std::size_t MostJobs() const { return SIZE_MAX; }

  // --- Keys, added once the rows are in (standard by default).
  // The columns (quoted, joined by ", ") made the table's primary key, under
  // the constraint name given.
  virtual std::string AddPrimaryKeyStatement(std::string_view table, std::string_view name,
                                             std::string_view columns) const;
  // The name the server keeps a primary key under, given the one asked for.
  virtual std::string PrimaryKeyName(std::string_view name) const { return std::string(name); }
  // The foreign key as a table's constraint, and as the statement that adds it.
  virtual std::string ForeignKeyClause(const TForeignKey& key) const;
  virtual std::string AddForeignKeyStatement(const TForeignKey& key) const;
  virtual std::string DropConstraintStatement(std::string_view table, std::string_view name) const;
  // The child's rows with a value in every key column and no parent row with
  // the same values: the rows the foreign key would refuse.
  virtual std::string OrphanCountStatement(const TForeignKey& key) const;

  // --- The verification.
  virtual std::span<const TColumnText> ColumnTexts() const = 0;
  // The statements the session runs first, for the forms the column texts
  // rely on (the ordering part of the date style stays); none by default;
  virtual std::span<const std::string_view> ReadBackSettings() const { return {}; }
  // then the table's rows in key-column order, read through ReadCopy, each
  // column's canonical text (the expression of its type with "#" replaced by
  // the column) in the order given: a plain query by default.
  virtual std::string ReadBackStatement(std::string_view table,
                                        std::span<const std::string> texts) const;

  // --- The state table (kMigrationStateTable); its literals keep
  // backslashes as they are, as every session does (standard by default).
  // Made when missing, and given what later versions keep.
  virtual std::span<const std::string_view> StateTableStatements() const = 0;
  // `run`: what a later verification or sync needs to read the table as the
  // migration sent it (migration_state.h), as one text.
  virtual std::string MarkVerifiedStatement(std::string_view table, std::string_view source,
                                            std::int64_t records, std::string_view checksum,
                                            std::string_view run) const;
  // The records of the table as verified from that source; no row when it
  // is not recorded so.
  virtual std::string VerifiedStatement(std::string_view table, std::string_view source) const;
  // The table's `run`; no row, or an empty one from an earlier version,
  // when there is none.
  virtual std::string RunStatement(std::string_view table) const;
  // Every table the state table records, one per line, in name order.
  virtual std::string RecordedTablesStatement() const = 0;
  virtual std::string ForgetStatement(std::string_view table) const;

  // --- A later sync: none where the family cannot.
  virtual const TSyncForms* Sync() const { return nullptr; }
};

struct TColumnReading {
  std::string Expression;
  std::span<const TSpelling> Spellings;
};

// The canonical text of a column of the type a script declares
// ("numeric(10,2)", "varchar(20)"): the expression of the family's text for
// the type with "#" replaced by the column, and its spellings; none when the
// family cannot take a migration or has no text for the type.
std::optional<TColumnReading> ColumnReading(const TServerFamily& family,
                                            std::string_view columnType, std::string_view column);

}  // namespace varkelo
