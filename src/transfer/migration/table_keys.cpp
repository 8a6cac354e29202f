// Primary keys and indexes of a loaded table.
#include "transfer/migration/table_keys.h"

#include "base/same_text.h"
#include "sql/core/sql_error.h"
#include "sql/families/column_naming.h"

namespace varkelo {

namespace {

// The key column's own unique index, when the primary key is on other
// columns: the verification and a resumed load read the rows in its order,
// which a table of millions of rows would otherwise sort on disk.
void IndexRecordOrder(TSqlConnection& connection, const TPlannedTable& table) {
  if (HasObject(connection, table.QuotedName, RecordOrderIndexName(*connection.Family(), table)))
    return;
  connection.Execute(RecordOrderIndexStatement(*connection.Family(), table));
}

}  // namespace

std::string RecordOrderIndexName(const TServerFamily& family, const TPlannedTable& table) {
  return ObjectName(family, table.Name, kKeyColumn);
}

std::string RecordOrderIndexStatement(const TServerFamily& family, const TPlannedTable& table) {
  return family.CreateIndexStatement(RecordOrderIndexName(family, table), table.QuotedName,
                                     ColumnName(family, kKeyColumn), true);
}

bool HasObject(TSqlConnection& connection, std::string_view table, std::string_view name) {
  return connection.SelectValue(
             connection.Family()->Migration()->ObjectCountStatement(table, name)) != "0";
}

TKeyOutcome CreatePrimaryKey(TSqlConnection& connection, const TPlannedTable& table,
                             std::vector<TMessage>& warnings) {
  const TServerFamily& family = *connection.Family();
  const TMigrationForms& forms = *family.Migration();
  const std::string name = ObjectName(family, table.Name, "pkey");
  if (HasObject(connection, table.QuotedName, forms.PrimaryKeyName(name))) return {};
  const bool keyedAtCreation = forms.DeclaresKeysAtCreation();
  const auto attempt = [&](const TPlannedKey& key) {
    const std::string columns = ColumnList(key.Columns);
    connection.Execute(forms.AddPrimaryKeyStatement(table.QuotedName, name, columns));
    if (!keyedAtCreation) IndexRecordOrder(connection, table);
    return TKeyOutcome{columns, key.Tag};
  };
  if (table.PrimaryKey) {
    try {
      return attempt(*table.PrimaryKey);
    } catch (const ESqlError& error) {
      warnings.push_back({miPrimaryKeyNotCreated, {table.PrimaryKey->Tag, error.Message()}});
    }
  }
  for (const TPlannedKey& key : table.KeyCandidates) {
    try {
      return attempt(key);
    } catch (const ESqlError&) {
      // Not unique (or not present) on the server: the next one may be.
    }
  }
  const std::string key(kKeyColumn);
  if (!keyedAtCreation)
    connection.Execute(forms.AddPrimaryKeyStatement(table.QuotedName, name, key));
  return {key, ""};
}

void CreateTableIndexes(TSqlConnection& connection, const TPlannedTable& table,
                        const std::string& keyTag, std::vector<TMessage>& warnings) {
  const TServerFamily& family = *connection.Family();
  TServerIndexPlan missing;
  for (const TServerIndex& index : table.Indexes.Indexes) {
    if (!keyTag.empty() && SameText(index.Tag, keyTag)) continue;
    if (HasObject(connection, table.QuotedName, ServerObjectName(family, index.Name))) continue;
    missing.Indexes.push_back(index);
  }
  for (TMessage& warning : CreateServerIndexes(connection, missing))
    warnings.push_back(std::move(warning));
}

}  // namespace varkelo
