// A loaded table's primary key and other indexes. The primary key is the
// container's, else the first unique tag whose key is made of columns and
// whose rows are unique on the server, else the key column, which keeps a
// unique index of its own when the key is another. Where the family
// declares keys at the table's creation, the key column is the primary key
// already, and the container's key or a unique tag becomes a unique index
// under the primary key's name. The other indexes are
// the tags' server indexes (server_indexes.h), the primary key's own tag
// left out. What an earlier run of the migration made is there already and
// is not made again.
#pragma once

#include <string>
#include <vector>

#include "sql/sql_connection.h"
#include "transfer/migration/migration_plan.h"

namespace varkelo {

struct TKeyOutcome {
  // The primary key's columns as the statement lists them; empty when it
  // was there already.
  std::string Columns;
  // The tag it came from; empty for the key column.
  std::string Tag;
};

// Raises the server's error only for the key column's primary key, which
// the data cannot refuse; the container's key refused by the data is a warning.
TKeyOutcome CreatePrimaryKey(TSqlConnection& connection, const TPlannedTable& table,
                             std::vector<TMessage>& warnings);

// Every index of the plan but the primary key's tag; a unique index the data
// does not allow is made plain, with a warning.
void CreateTableIndexes(TSqlConnection& connection, const TPlannedTable& table,
                        const std::string& keyTag, std::vector<TMessage>& warnings);

// The key column's unique index, which orders the rows in record order when
// the primary key is on other columns, and its name.
std::string RecordOrderIndexName(const TServerFamily& family, const TPlannedTable& table);
std::string RecordOrderIndexStatement(const TServerFamily& family, const TPlannedTable& table);

// Whether the table has a constraint or index of that name (as ObjectName
// makes it).
bool HasObject(TSqlConnection& connection, std::string_view table, std::string_view name);

}  // namespace varkelo
