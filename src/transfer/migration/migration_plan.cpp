// Making a migration's plan: the sources found, each table opened once for
// its structure, the names checked against each other, the relations paired.
#include "transfer/migration/migration_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/ascii_case.h"
#include "base/file_lookup.h"
#include "base/same_text.h"
#include "codepage/code_page.h"
#include "dbf/container/container_name_map.h"
#include "sql/families/column_naming.h"
#include "sql/families/family_registry.h"
#include "sql/families/migration_forms.h"
#include "transfer/messages/unknown_server_kind.h"
#include "transfer/migration/default_values.h"
#include "transfer/migration/migration_sources.h"
#include "transfer/schema/destination_script.h"
#include "transfer/schema/field_name_check.h"
#include "transfer/schema/index_filter.h"
#include "transfer/tables/table_opening.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

namespace fs = std::filesystem;

// Text of a container (names, tags) in UTF-8; none when it is no text of its
// code page.
std::optional<std::string> ContainerText(std::string_view text, int codePage) {
  // ASCII text is returned as it is, whatever the code page. Other text needs an available code
  // page and a conversion that AppendUtf8 reports as successful; otherwise the result is none.
  if (IsAscii(text)) return std::string(text);
  if (!CodePageAvailable(codePage)) return std::nullopt;
  std::string utf8;
  if (!TCodePageConverter(codePage, umStop).AppendUtf8(text, utf8)) return std::nullopt;
  return utf8;
}

// The table file's bytes with its memo file's, the measure of its load.
std::uintmax_t TableBytes(const std::string& file) {
  // A size that cannot be read counts as 0. For example, orders.dbf of 4000 bytes with ORDERS.FPT
  // of 1000 bytes gives 5000. Both memo extensions are tried, and the memo file is found ignoring
  // case.
  std::error_code error;
  std::uintmax_t bytes = fs::file_size(file, error);
  if (error) bytes = 0;
  for (const char* extension : {".dbt", ".fpt"}) {
    const std::optional<std::string> memo =
        FindFileIgnoringCase(fs::path(file).replace_extension(extension).string());
    if (!memo) continue;
    const std::uintmax_t memoBytes = fs::file_size(*memo, error);
    if (!error) bytes += memoBytes;
  }
  return bytes;
}

// Whether a backlink (a container's path from the table's folder, written
// with backslashes) names that container.
bool NamesContainer(const std::string& table, const std::string& backlink,
                    const std::string& container) {
  // The backlink is resolved against the table's own folder, then compared after normalizing,
  // ignoring ASCII case. For example, table /d/x/t.dbf with backlink "..\db.dbc" resolves to
  // /d/db.dbc.
  std::string relative = backlink;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const fs::path linked = (fs::absolute(table).parent_path() / relative).lexically_normal();
  return EqualIgnoringAsciiCase(linked.string(),
                                fs::absolute(container).lexically_normal().string());
}

// A tag of an open table with its key mapped onto columns.
struct TTagColumns {
  std::string Tag;
  std::string Expression;
  bool Unique = false;
  // Present when every term is a column as it is and every row is in the tag.
  std::optional<std::vector<std::string>> Columns;
};

std::optional<std::vector<std::string>> PlainColumns(
    const std::optional<std::vector<TKeyTerm>>& terms) {
  // None when the key did not map at all, or when any term upper-cases its column. Only a key that
  // is plain columns can become a primary, candidate or foreign key.
  if (!terms) return std::nullopt;
  std::vector<std::string> columns;
  for (const TKeyTerm& term : *terms) {
    if (term.UpperCase) return std::nullopt;
    columns.push_back(term.Column);
  }
  return columns;
}

// The first tag whose name matches by SameText, or null when no tag matches.
const TTagColumns* FindTag(const std::vector<TTagColumns>& tags, std::string_view name) {
  const auto it = std::find_if(tags.begin(), tags.end(),
                               [name](const TTagColumns& tag) { return SameText(tag.Tag, name); });
  return it == tags.end() ? nullptr : &*it;
}

class TPlanner {
 public:
  TPlanner(const TRunOptions& options, const TServerFamily& family, const TFormatSettings& settings)
      : FOptions(options), FFamily(family), FSettings(settings) {}

  // The order matters. Every table is planned before relations are paired, because a child's
  // parent may come later in the list and its tags live in FTags. Scripts get their declarations
  // last, once relations are known.
  TMigrationPlan Plan() {
    if (auto refusal = MigrationRefusal(FFamily.KindNames().front()))
      throw ETransferError(std::move(*refusal));
    FSources = FindMigrationSources(FOptions.Sources);
    FPlan.Family = &FFamily;
    for (const TDatabaseContainer& container : FSources.Containers)
      for (const std::string& warning : container.Warnings)
        FPlan.Warnings.push_back({miInFile, {container.FileName, warning}});
    for (const TDatabaseContainer& container : FSources.Containers)
      for (const std::string& view : container.Views)
        FPlan.Warnings.push_back({miViewNotMoved, {container.FileName, view}});
    for (const TFoundTable& found : FSources.Tables) PlanTable(found);
    CheckNames();
    for (std::size_t i = 0; i < FSources.Tables.size(); ++i) PlanRelations(i);
    if (FFamily.Migration()->DeclaresKeysAtCreation()) DeclareInScripts();
    return std::move(FPlan);
  }

 private:
  const TContainerTable* ContainerTableOf(const TFoundTable& found) const {
    if (!found.Container) return nullptr;
    return &FSources.Containers[*found.Container].Tables[found.ContainerTable];
  }

  // FTags gets an entry even when the table returns early, keeping it parallel to FPlan.Tables.
  void PlanTable(const TFoundTable& found) {
    TPlannedTable& planned = FPlan.Tables.emplace_back();
    FTags.emplace_back();
    const TContainerTable* containerTable = ContainerTableOf(found);
    const int containerCodePage =
        found.Container ? FSources.Containers[*found.Container].CodePage : 0;
    if (containerTable != nullptr) {
      planned.Container = FSources.Containers[*found.Container].FileName;
      for (const std::string& problem : containerTable->Problems)
        planned.Problems.push_back(TMessage::Verbatim(problem));
      // A container name that is not text of the container's code page becomes empty, and
      // CheckNames skips empty names.
      planned.Name = ContainerText(containerTable->Name, containerCodePage).value_or("");
    } else {
      planned.Name = fs::path(found.File).stem().string();
    }
    planned.QuotedName = ColumnName(FFamily, planned.Name);
    if (!IsValidFieldName(planned.Name))
      planned.Problems.push_back({miInvalidTableName, {planned.Name}});
    planned.Source = found.File;
    // With no file there is nothing to open, so the table keeps only its name and problems.
    if (found.File.empty()) return;
    planned.Bytes = TableBytes(found.File);
    const std::unique_ptr<TSourceTable> opened = NewSourceTable();
    TSourceTable& table = *opened;
    try {
      OpenMigrationTable(table, found.File, FSettings, FOptions.MissingMemo);
    } catch (const std::exception& error) {
      planned.Problems.push_back({miFileDoesNotOpen, {MessageOf(error)}});
      return;
    }
    for (const std::string& warning : table.OpenWarnings())
      planned.Warnings.push_back(TMessage::Verbatim(warning));
    planned.RecordCount = table.RecordCount();
    planned.Fields = SourceFields(table, table.CodePage());
    if (containerTable != nullptr)
      NameFromContainer(planned, *containerTable, containerCodePage, table);
    else
      CheckBacklink(planned, table);
    for (const TSourceField& field : planned.Fields) planned.ColumnNames.push_back(field.Name);
    CheckColumns(planned);
    // Any problem so far leaves the table without a script, keys or defaults.
    if (!planned.Problems.empty()) return;
    planned.Script = *BuildDestinationScript(
        FFamily.KindNames().front(), planned.QuotedName, planned.Fields, FSettings,
        FOptions.Columns, FFamily.Migration()->DeclaresKeysAtCreation() ? pkWithTable : pkAfterLoad,
        FOptions.IncludeDeleted);
    PlanKeys(planned, containerTable, table);
    // PlanDefaults pairs the container's fields with the table's by position, so it runs only when
    // their counts agree.
    if (containerTable != nullptr && !containerTable->FieldCountProblem(table.FieldDefs().Count()))
      PlanDefaults(planned, *containerTable, containerCodePage);
  }

  // The columns take the long names the container pairs with the fields.
  void NameFromContainer(TPlannedTable& planned, const TContainerTable& containerTable,
                         int codePage, const TSourceTable& table) {
    const std::vector<std::string> descriptors = table.DescriptorNames();
    // When the counts disagree, every column keeps its short name, and only a warning is added.
    if (const auto problem =
            containerTable.FieldCountProblem(static_cast<int>(descriptors.size()))) {
      planned.Warnings.push_back(TMessage::Verbatim(*problem));
      return;
    }
    const TContainerNameMap names(containerTable, descriptors);
    for (std::size_t i = 0; i < planned.Fields.size() && i < descriptors.size(); ++i) {
      const std::string longName = names.LongName(descriptors[i]);
      // Fields without a long name of their own keep the descriptor name. A long name that is not
      // text of the code page also leaves the short name, with a warning.
      if (longName == descriptors[i]) continue;
      if (const auto name = ContainerText(longName, codePage))
        planned.Fields[i].Name = *name;
      else
        planned.Warnings.push_back({miLongNameNotText, {planned.Fields[i].Name}});
    }
  }

  void CheckBacklink(TPlannedTable& planned, const TSourceTable& table) {
    // A free table with a backlink always gets a warning. The warning differs depending on whether
    // its container is among the sources or not.
    const std::string backlink = table.ContainerPath();
    if (backlink.empty()) return;
    const bool moved = std::any_of(FSources.Containers.begin(), FSources.Containers.end(),
                                   [&](const TDatabaseContainer& c) {
                                     return NamesContainer(planned.Source, backlink, c.FileName);
                                   });
    planned.Warnings.push_back({moved ? miBacklinkNotListed : miBacklinkNotMoved, {backlink}});
  }

  void CheckColumns(TPlannedTable& planned) const {
    if (const auto invalid = FindInvalidFieldName(planned.Fields))
      planned.Problems.push_back(InvalidFieldNameMessage(*invalid));
    // Names are compared as the server would quote them, lowercased. A field is refused when it
    // would clash with the key column, or with the deleted column when IncludeDeleted adds it.
    std::vector<std::string> reserved = {AsciiLowerCase(ColumnName(FFamily, kKeyColumn))};
    if (FOptions.IncludeDeleted)
      reserved.push_back(AsciiLowerCase(ColumnName(FFamily, kDeletedColumn)));
    for (const TSourceField& field : planned.Fields)
      if (std::find(reserved.begin(), reserved.end(),
                    AsciiLowerCase(ColumnName(FFamily, field.Name))) != reserved.end())
        planned.Problems.push_back({miColumnNameTaken, {field.Name}});
  }

  void PlanKeys(TPlannedTable& planned, const TContainerTable* containerTable,
                const TSourceTable& table) {
    std::vector<TTagColumns>& tags = FTags.back();
    const TColumnTyping typing = FOptions.Columns;
    for (const TSourceIndexTag& tag : table.IndexTags()) {
      // A tag counts as unique when its own flag says so, or when the container names it as a key
      // tag.
      const bool unique =
          tag.Unique || (containerTable != nullptr && containerTable->IsKeyTag(tag.Name));
      // A tag of some rows only is unique on those alone: no key.
      const bool everyRow =
          tag.ForExpression.empty() ||
          IndexFilterCondition(FFamily, typing, tag.ForExpression, table, planned.ColumnNames) ==
              std::optional<std::string>(std::string());
      // A tag limited by a FOR condition gets no columns, so it can never be a key. Its index is
      // still planned.
      tags.push_back({tag.Name, tag.KeyExpression, unique,
                      everyRow ? PlainColumns(MapKeyExpression(FFamily, tag.KeyExpression, table,
                                                               planned.ColumnNames))
                               : std::nullopt});
    }
    // A primary tag that is missing, or not plain columns, leaves the table without a primary key
    // and adds a warning instead.
    if (containerTable != nullptr && !containerTable->PrimaryKeyTag.empty()) {
      const TTagColumns* tag = FindTag(tags, containerTable->PrimaryKeyTag);
      if (tag != nullptr && tag->Columns)
        planned.PrimaryKey = TPlannedKey{tag->Tag, tag->Expression, *tag->Columns};
      else
        planned.Warnings.push_back(
            tag == nullptr ? TMessage(miPrimaryKeyNotTag, {containerTable->PrimaryKeyTag})
                           : TMessage(miPrimaryKeyNotColumns,
                                      {containerTable->PrimaryKeyTag, tag->Expression}));
    }
    // Every other unique tag of plain columns becomes a key candidate. The primary tag is not
    // listed twice.
    for (const TTagColumns& tag : tags) {
      if (!tag.Unique || !tag.Columns) continue;
      if (planned.PrimaryKey && SameText(planned.PrimaryKey->Tag, tag.Tag)) continue;
      planned.KeyCandidates.push_back({tag.Tag, tag.Expression, *tag.Columns});
    }
    planned.Indexes =
        PlanServerIndexes(FFamily, planned.QuotedName, table, typing, planned.ColumnNames);
    // Indexes from tags the planner counts as unique, which includes the container's key tags, are
    // made unique when PlanServerIndexes did not already give them a unique statement.
    for (TServerIndex& index : planned.Indexes.Indexes) {
      const TTagColumns* tag = FindTag(tags, index.Tag);
      if (tag != nullptr && tag->Unique && index.UniqueStatement.empty())
        MakeUniqueIndex(FFamily, index, planned.QuotedName);
    }
  }

  void PlanDefaults(TPlannedTable& planned, const TContainerTable& containerTable, int codePage) {
    for (std::size_t i = 0; i < planned.Fields.size(); ++i) {
      const std::string& expression = containerTable.Fields[i].DefaultExpression;
      if (expression.empty()) continue;
      const TSourceField& field = planned.Fields[i];
      // The expression is kept for the report, converted to UTF-8 where it can be, as is
      // otherwise. The server's form may be none, which Defaults reports as miNoServerDefault.
      planned.Defaults.push_back(
          {field.Name, ColumnName(FFamily, field.Name),
           ContainerText(expression, codePage).value_or(expression),
           ServerDefault(expression, field.DataType, FOptions.Columns, FFamily, codePage)});
    }
  }

  // Two tables with one name on the server refuse the plan; so does the
  // name of the migration's own table.
  // The first two tables with one name on the server become the plan's
  // refusal, on both tables.
  void CheckNames() {
    // Keys are lowercased quoted names. The state table's name is seeded with a null table, so a
    // source table with that name collides with it.
    std::map<std::string, TPlannedTable*> byName;
    byName[std::string(kMigrationStateTable)] = nullptr;
    for (TPlannedTable& table : FPlan.Tables) {
      if (table.Name.empty()) continue;
      const auto [it, added] = byName.emplace(AsciiLowerCase(table.QuotedName), &table);
      // Only the first collision is recorded. It becomes the plan's refusal and a problem of both
      // tables.
      if (added) continue;
      const auto origin = [](const TPlannedTable* t) -> TMessageArg {
        if (t == nullptr) return TMessage(miMigrationStateTable);
        // A table is named by its file, or by its container when it has no file.
        return t->Source.empty() ? t->Container : t->Source;
      };
      const TMessage refusal{miSameServerName,
                             {table.QuotedName, origin(it->second), origin(&table)}};
      FPlan.Refusal = refusal;
      table.Problems.push_back(refusal);
      if (it->second != nullptr) it->second->Problems.push_back(refusal);
      return;
    }
  }

  // Each relation of the child's container table gets a planned relation, even one that can never
  // become a key, so that it shows up in the report.
  void PlanRelations(std::size_t child) {
    const TFoundTable& found = FSources.Tables[child];
    const TContainerTable* containerTable = ContainerTableOf(found);
    if (containerTable == nullptr) return;
    const TDatabaseContainer& container = FSources.Containers[*found.Container];
    for (const TContainerRelation& relation : containerTable->Relations) {
      TPlannedRelation& planned = FPlan.Relations.emplace_back();
      planned.Child = child;
      const TPlannedTable& childTable = FPlan.Tables[child];
      const auto text = [&container](const std::string& name) {
        return ContainerText(name, container.CodePage).value_or(name);
      };
      planned.Description = childTable.Name + " (" + text(relation.ChildTag) + ") -> " +
                            text(relation.ParentTable) + " (" + text(relation.ParentTag) + ")";
      // For example, child "orders" with tag "CUSTID" gives "orders_custid_fkey", truncated to the
      // family's longest name.
      planned.Name = ObjectName(FFamily, childTable.Name, relation.ChildTag + "_fkey");
      // The parent is looked up only among tables of the same container.
      const std::optional<std::size_t> parent = FindPlanned(container, relation.ParentTable);
      if (!parent) {
        planned.Problem = miParentNotInContainer;
        continue;
      }
      planned.Parent = *parent;
      const TTagColumns* childTag = FindTag(FTags[child], relation.ChildTag);
      const TTagColumns* parentTag = FindTag(FTags[*parent], relation.ParentTag);
      if (childTag == nullptr || parentTag == nullptr) {
        planned.Problem = TMessage(miTagNotOfTable,
                                   {childTag == nullptr ? relation.ChildTag : relation.ParentTag});
      } else if (!childTag->Columns || !parentTag->Columns) {
        planned.Problem = TMessage(
            miKeyNotColumns, {childTag->Columns ? parentTag->Expression : childTag->Expression});
      } else if (childTag->Columns->size() != parentTag->Columns->size()) {
        planned.Problem = miKeysDiffer;
      } else {
        planned.ChildColumns = *childTag->Columns;
        planned.ParentColumns = *parentTag->Columns;
      }
    }
  }

  // Where the family declares them with the table: each default in its
  // column's line, each foreign key after the columns.
  void DeclareInScripts() {
    // A default goes into the line that starts with its quoted column and a space, before any
    // trailing comma. For example, "qty" integer, becomes "qty" integer default 0,.
    for (TPlannedTable& table : FPlan.Tables) {
      for (const TPlannedDefault& value : table.Defaults) {
        if (!value.Value) continue;
        const std::string start = value.QuotedColumn + " ";
        const auto line = std::find_if(table.Script.begin(), table.Script.end(),
                                       [&](const std::string& l) { return l.starts_with(start); });
        if (line == table.Script.end()) continue;
        line->insert(line->ends_with(',') ? line->size() - 1 : line->size(),
                     " default " + *value.Value);
      }
    }
    if (!FOptions.ForeignKeys) return;
    // The last line of the script is taken as the line that closes the columns. Each clause goes
    // just before it, after a comma added to the line above. With two relations on one child, the
    // second clause's comma lands on the first clause.
    for (const TPlannedRelation& relation : FPlan.Relations) {
      std::vector<std::string>& script = FPlan.Tables[relation.Child].Script;
      if (relation.Problem || script.size() < 2) continue;
      script[script.size() - 2] += ",";
      script.insert(script.end() - 1,
                    FFamily.Migration()->ForeignKeyClause(ForeignKeyOf(FPlan, relation)));
    }
  }

  std::optional<std::size_t> FindPlanned(const TDatabaseContainer& container,
                                         std::string_view name) const {
    // The index found is among FSources.Tables, which is also the index in FPlan.Tables, since
    // both are in the same order.
    for (std::size_t i = 0; i < FSources.Tables.size(); ++i) {
      const TFoundTable& found = FSources.Tables[i];
      if (!found.Container || &FSources.Containers[*found.Container] != &container) continue;
      if (SameText(container.Tables[found.ContainerTable].Name, name)) return i;
    }
    return std::nullopt;
  }

  const TRunOptions& FOptions;
  const TServerFamily& FFamily;
  const TFormatSettings& FSettings;
  TMigrationSources FSources;
  TMigrationPlan FPlan;
  // Parallel to the plan's tables.
  std::vector<std::vector<TTagColumns>> FTags;
};

}  // namespace

TMigrationPlan PlanMigration(const TRunOptions& options, const TServerFamily& family,
                             const TFormatSettings& settings) {
  // Unlike DraftMigration, which keeps a refusal inside the plan it returns, this throws it.
  TMigrationPlan plan = DraftMigration(options, family, settings);
  if (plan.Refusal) throw ETransferError(*plan.Refusal);
  return plan;
}

TMigrationPlan DraftMigration(const TRunOptions& options, const TServerFamily& family,
                              const TFormatSettings& settings) {
  return TPlanner(options, family, settings).Plan();
}

std::optional<TMessage> MigrationRefusal(std::string_view kindName) {
  const TServerFamily* family = ServerFamilyOf(kindName);
  // An unknown kind gets its own message. A known family without migration forms is refused, with
  // the names of the families that have them.
  if (family == nullptr) return UnknownServerKind(kindName);
  if (family->Migration() != nullptr) return std::nullopt;
  return TMessage{miMigrationNotForServer,
                  {family->KindNames().front(), FamilyNamesWhere([](const TServerFamily& f) {
                     return f.Migration() != nullptr;
                   })}};
}

TForeignKey ForeignKeyOf(const TMigrationPlan& plan, const TPlannedRelation& relation) {
  return {plan.Tables[relation.Child].QuotedName, relation.Name, relation.ChildColumns,
          plan.Tables[relation.Parent].QuotedName, relation.ParentColumns};
}

std::string ObjectName(const TServerFamily& family, std::string_view table,
                       std::string_view suffix) {
  return ServerObjectName(family, std::string(table) + "_" + std::string(suffix));
}

// Lowercases ASCII and turns every other byte into '_', then cuts the result to the family's
// longest name. For example, "Order Items_fkey" becomes "order_items_fkey".
std::string ServerObjectName(const TServerFamily& family, std::string_view plain) {
  std::string name(plain);
  for (char& c : name) {
    c = AsciiLower(c);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
  }
  if (family.Migration() != nullptr && name.size() > family.Migration()->LongestName())
    name.resize(family.Migration()->LongestName());
  return name;
}

}  // namespace varkelo
