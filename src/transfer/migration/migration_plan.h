// A migration's plan, made before anything is sent: for each table found in
// the sources its destination name and columns (a container's long names, or
// the file's base name and descriptor names, quoted as the family quotes
// names), its script, its key candidates, its indexes and its defaults; the
// foreign keys from the containers' relations; and what the sources say is
// wrong. The tables are opened once, read-only, to read their structure, and
// closed again.
//
// Two tables that would get one name on the server refuse the whole plan
// (ETransferError naming both files): nothing is sent. A table the plan
// cannot take (a container's path that leads outside its folder, a name the
// server cannot carry, a file that does not open) carries its problems and
// is reported, never loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_settings.h"
#include "sql/families/migration_forms.h"
#include "sql/families/server_family.h"
#include "transfer/messages/message.h"
#include "transfer/run/run_options.h"
#include "transfer/schema/server_indexes.h"
#include "transfer/schema/source_fields.h"

namespace varkelo {

// A key whose terms are all columns (no UPPER), which a primary or foreign
// key can stand on.
struct TPlannedKey {
  std::string Tag;
  std::string Expression;
  // Quoted.
  std::vector<std::string> Columns;
};

struct TPlannedDefault {
  // Unquoted, and quoted.
  std::string Column;
  std::string QuotedColumn;
  std::string Expression;
  // The server's default; none when the expression does not map.
  std::optional<std::string> Value;
};

struct TPlannedTable {
  // The file's full name; empty when there is none to open.
  std::string Source;
  // The container that describes it; empty for a free table.
  std::string Container;
  // The destination name, unquoted (UTF-8), and as statements take it.
  std::string Name;
  std::string QuotedName;
  // One per field definition, names as the columns take them (unquoted).
  std::vector<TSourceField> Fields;
  std::vector<std::string> ColumnNames;
  // The table file's record count (deleted records included) and its bytes
  // with the memo's: the order of loading, largest first.
  std::int64_t RecordCount = 0;
  std::uintmax_t Bytes = 0;
  // CREATE TABLE, the key column without its primary key; where the family
  // declares keys at creation (TMigrationForms), with it, the foreign keys
  // and the defaults.
  std::vector<std::string> Script;
  // The container's primary key, then the unique tags, in tag order.
  std::optional<TPlannedKey> PrimaryKey;
  std::vector<TPlannedKey> KeyCandidates;
  TServerIndexPlan Indexes;
  std::vector<TPlannedDefault> Defaults;
  // Why the table cannot be moved: it is reported, never opened again.
  std::vector<TMessage> Problems;
  // In line on the server already (a sync made it so): a migration leaves
  // it as it is, as one verified before.
  bool Settled = false;
  std::vector<TMessage> Warnings;
};

struct TPlannedRelation {
  // Indexes into the plan's tables.
  std::size_t Child = 0;
  std::size_t Parent = 0;
  // "child (tag) -> parent (tag)", for the report.
  std::string Description;
  std::string Name;
  std::vector<std::string> ChildColumns;
  std::vector<std::string> ParentColumns;
  // Why it cannot become a foreign key; none when it can.
  std::optional<TMessage> Problem;
};

struct TMigrationPlan {
  const TServerFamily* Family = nullptr;
  std::vector<TPlannedTable> Tables;
  std::vector<TPlannedRelation> Relations;
  // The containers' own warnings, and tables bound to containers not moved.
  std::vector<TMessage> Warnings;
  // What refuses the whole plan (two tables with one destination name); the
  // tables concerned carry it among their problems. Only a draft has one.
  std::optional<TMessage> Refusal;
};

// Why a server of that kind cannot take a migration: an unknown kind, or a
// family without the migration's statements; none when it can.
std::optional<TMessage> MigrationRefusal(std::string_view kindName);

// Raises ETransferError for a family that cannot take a migration, a source
// that is not there, and two tables with one destination name.
TMigrationPlan PlanMigration(const TRunOptions& options, const TServerFamily& family,
                             const TFormatSettings& settings);
// The same plan for showing before a run: two tables with one destination
// name do not raise but are the plan's Refusal, on both tables' rows.
TMigrationPlan DraftMigration(const TRunOptions& options, const TServerFamily& family,
                              const TFormatSettings& settings);

// The relation's foreign key, its tables named as statements take them.
TForeignKey ForeignKeyOf(const TMigrationPlan& plan, const TPlannedRelation& relation);

// A name for a constraint or index: the parts joined by "_", every character
// but a letter, digit or "_" made "_", in lower case (as the server folds an
// unquoted name) and no longer than the server keeps.
std::string ObjectName(const TServerFamily& family, std::string_view table,
                       std::string_view suffix);
// The name as the server keeps it: the same treatment of one name.
std::string ServerObjectName(const TServerFamily& family, std::string_view name);

}  // namespace varkelo
