// The dry run's statements.
#include "transfer/migration/migration_script.h"

#include "sql/families/column_naming.h"
#include "transfer/migration/table_keys.h"
#include "transfer/migration/table_verification.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// The script's lines, with its comments in one language.
struct TScriptLines {
  const TMessageCatalogue& Messages;
  std::vector<std::string> Lines = {};

  void Add(std::string line) { Lines.push_back(std::move(line)); }
  // Comments stay on one line whatever a file held.
  void Comment(const TMessage& message) {
    std::string text = Messages.Render(message);
    for (char& c : text)
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
    Lines.push_back("-- " + text);
  }
};

void AddTable(TScriptLines& lines, const TPlannedTable& table, const TRunOptions& options,
              const TServerFamily& family, const TFormatSettings& settings) {
  lines.Comment(
      {miScriptTable, {table.QuotedName, table.Source.empty() ? table.Container : table.Source}});
  for (const TMessage& problem : table.Problems) lines.Comment({miScriptRefused, {problem}});
  for (const TMessage& warning : table.Warnings) lines.Comment({miScriptWarning, {warning}});
  if (!table.Problems.empty()) return;
  lines.Lines.insert(lines.Lines.end(), table.Script.begin(), table.Script.end());
  const std::string name = ObjectName(family, table.Name, "pkey");
  // Where keys are declared at creation, the key column is the primary key already.
  const bool keyedAtCreation = family.Migration()->DeclaresKeysAtCreation();
  bool first = true;
  const auto key = [&](TMessage origin, const std::string& columns) {
    lines.Comment({first ? miScriptPrimaryKey : miScriptElse, {std::move(origin)}});
    if (!keyedAtCreation || columns != kKeyColumn)
      lines.Add(family.Migration()->AddPrimaryKeyStatement(table.QuotedName, name, columns));
    first = false;
  };
  if (table.PrimaryKey)
    key({miScriptContainerKey, {table.PrimaryKey->Tag}}, ColumnList(table.PrimaryKey->Columns));
  for (const TPlannedKey& candidate : table.KeyCandidates)
    key({miScriptUniqueTag, {candidate.Tag}}, ColumnList(candidate.Columns));
  key(miScriptKeyColumn, std::string(kKeyColumn));
  if (!keyedAtCreation && (table.PrimaryKey || !table.KeyCandidates.empty())) {
    lines.Comment(miScriptRecordOrderIndex);
    lines.Add(RecordOrderIndexStatement(family, table));
  }
  if (options.Indexes) {
    for (const TServerIndex& index : table.Indexes.Indexes)
      lines.Add(index.UniqueStatement.empty() ? index.Statement : index.UniqueStatement);
    for (const TSkippedTag& tag : table.Indexes.Skipped)
      lines.Comment({miTagSkipped, {tag.Tag, tag.Expression}});
  }
  lines.Comment(miScriptVerification);
  try {
    for (std::string& statement : ReadBackStatements(family, table, settings, options))
      lines.Add(std::move(statement));
  } catch (const ETransferError& error) {
    lines.Comment({miScriptNotVerifiable, {error.Content()}});
  }
}

}  // namespace

std::vector<std::string> MigrationScript(const TMigrationPlan& plan, const TRunOptions& options,
                                         const TFormatSettings& settings,
                                         const TMessageCatalogue& messages) {
  TScriptLines lines{messages};
  for (const TMessage& warning : plan.Warnings) lines.Comment({miScriptWarning, {warning}});
  for (const TPlannedTable& table : plan.Tables)
    AddTable(lines, table, options, *plan.Family, settings);
  // Declared by the tables' scripts where keys are declared at creation.
  const bool declared = plan.Family->Migration()->DeclaresKeysAtCreation();
  if (options.ForeignKeys) {
    for (const TPlannedRelation& relation : plan.Relations) {
      lines.Comment({miScriptRelation, {relation.Description}});
      if (relation.Problem) {
        lines.Comment({miScriptNotForeignKey, {*relation.Problem}});
        continue;
      }
      if (!declared)
        lines.Add(plan.Family->Migration()->AddForeignKeyStatement(ForeignKeyOf(plan, relation)));
    }
  }
  for (const TPlannedTable& table : plan.Tables) {
    for (const TPlannedDefault& value : table.Defaults) {
      if (value.Value && declared) continue;
      if (value.Value)
        lines.Add(plan.Family->Migration()->ColumnDefaultStatement(
            table.QuotedName, value.QuotedColumn, *value.Value));
      else
        lines.Comment({miScriptDefaultUnmapped, {table.Name, value.Column, value.Expression}});
    }
  }
  return std::move(lines.Lines);
}

}  // namespace varkelo
