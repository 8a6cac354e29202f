// The dry run's statements.
#include "transfer/migration/migration_script.h"

#include "sql/families/column_naming.h"
#include "transfer/migration/table_keys.h"
#include "transfer/migration/table_verification.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// Comments stay on one line whatever a file held.
std::string Comment(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return "-- " + text;
}

void AddTable(std::vector<std::string>& lines, const TPlannedTable& table,
              const TMigrationOptions& options, const TServerFamily& family,
              const TFormatSettings& settings) {
  lines.push_back(Comment("table " + table.QuotedName + " from " +
                          (table.Source.empty() ? table.Container : table.Source)));
  for (const std::string& problem : table.Problems) lines.push_back(Comment("refused: " + problem));
  for (const std::string& warning : table.Warnings) lines.push_back(Comment("warning: " + warning));
  if (!table.Problems.empty()) return;
  lines.insert(lines.end(), table.Script.begin(), table.Script.end());
  const std::string name = ObjectName(family, table.Name, "pkey");
  bool first = true;
  const auto key = [&](const std::string& origin, const std::string& columns) {
    lines.push_back(Comment((first ? "primary key: " : "else: ") + origin));
    lines.push_back(family.Migration()->AddPrimaryKeyStatement(table.QuotedName, name, columns));
    first = false;
  };
  if (table.PrimaryKey)
    key("the container's key " + table.PrimaryKey->Tag, ColumnList(table.PrimaryKey->Columns));
  for (const TPlannedKey& candidate : table.KeyCandidates)
    key("the unique tag " + candidate.Tag + ", when its rows are unique",
        ColumnList(candidate.Columns));
  key("the key column", std::string(kKeyColumn));
  if (table.PrimaryKey || !table.KeyCandidates.empty()) {
    lines.push_back(Comment("the key column's own index, when the primary key is another"));
    lines.push_back(RecordOrderIndexStatement(family, table));
  }
  if (options.Indexes) {
    for (const TServerIndex& index : table.Indexes.Indexes)
      lines.push_back(index.UniqueStatement.empty() ? index.Statement : index.UniqueStatement);
    for (const TSkippedTag& tag : table.Indexes.Skipped)
      lines.push_back(Comment("tag " + tag.Tag + " skipped: " + tag.Expression));
  }
  lines.push_back(
      Comment("verification: the rows read back, the checksum the MD5 of what it prints"));
  try {
    for (std::string& statement : ReadBackStatements(family, table, settings, options))
      lines.push_back(std::move(statement));
  } catch (const ETransferError& error) {
    lines.push_back(Comment("not verifiable: " + error.Message()));
  }
}

}  // namespace

std::vector<std::string> MigrationScript(const TMigrationPlan& plan,
                                         const TMigrationOptions& options,
                                         const TFormatSettings& settings) {
  std::vector<std::string> lines;
  for (const std::string& warning : plan.Warnings) lines.push_back(Comment("warning: " + warning));
  for (const TPlannedTable& table : plan.Tables)
    AddTable(lines, table, options, *plan.Family, settings);
  if (options.ForeignKeys) {
    for (const TPlannedRelation& relation : plan.Relations) {
      lines.push_back(Comment("relation " + relation.Description));
      if (!relation.Problem.empty()) {
        lines.push_back(Comment("not a foreign key: " + relation.Problem));
        continue;
      }
      lines.push_back(
          plan.Family->Migration()->AddForeignKeyStatement(ForeignKeyOf(plan, relation)));
    }
  }
  for (const TPlannedTable& table : plan.Tables) {
    for (const TPlannedDefault& value : table.Defaults) {
      if (value.Value)
        lines.push_back(plan.Family->Migration()->ColumnDefaultStatement(
            table.QuotedName, value.QuotedColumn, *value.Value));
      else
        lines.push_back(Comment("default of " + table.Name + "." + value.Column +
                                " has no server equivalent: " + value.Expression));
    }
  }
  return lines;
}

}  // namespace varkelo
