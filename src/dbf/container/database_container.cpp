// Building the container's model from its rows: tables first, then the
// fields, indexes and relations that belong to them, then each table's file.
#include "dbf/container/database_container.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/same_text.h"
#include "data/kinds/messages.h"
#include "dbf/container/container_properties.h"
#include "dbf/container/container_rows.h"
#include "dbf/container/member_path.h"

namespace varkelo {
namespace {

// The last %s carries the property parser's own warning, after the object's id, type and name.
constexpr std::string_view kPropertiesCut = "Object %s (%s \"%s\"): %s";
constexpr std::string_view kObjectIdRepeated =
    "Object %s (%s \"%s\") repeats the id of an earlier object; it is ignored.";
constexpr std::string_view kNoTableParent =
    "Object %s (%s \"%s\") belongs to object %s, which is no table; it is ignored.";
constexpr std::string_view kTableWithoutPath =
    "Table \"%s\" has no path in the container; it is not opened.";
constexpr std::string_view kTablePathLeavesFolder =
    "Table \"%s\": its path \"%s\" leads outside the container's folder; it is not opened.";
constexpr std::string_view kTableFileMissing =
    "Table \"%s\": its path \"%s\" names no file in the container's folder.";
constexpr std::string_view kFieldCountDiffers =
    "Table \"%s\": the container names %s fields, its file has %s; the descriptor names are "
    "kept.";

// Compared with SameText, so an OBJECTTYPE in any letter case counts; rows of any other type are
// never read as tables, children or views.
constexpr std::string_view kTableType = "Table";
constexpr std::string_view kFieldType = "Field";
constexpr std::string_view kIndexType = "Index";
constexpr std::string_view kRelationType = "Relation";
constexpr std::string_view kViewType = "View";

// Compared with Byte(cpIndexKind): an index whose list has no kind byte gives an empty optional,
// which never equals 1, so it counts as a regular index.
constexpr std::uint8_t kCandidateIndex = 1;

// One row with its properties read.
struct TObject {
  // Points into the Rows vector of the TContainerRows the objects were built from, which must stay
  // alive and unchanged while the object is used.
  const TContainerRow* Row = nullptr;
  TContainerProperties Properties;
};

// The rows in object-id order (record order among equal ids), each id once.
std::vector<TObject> ObjectsOf(const std::vector<TContainerRow>& rows,
                               std::vector<std::string>& warnings) {
  std::vector<const TContainerRow*> ordered;
  for (const TContainerRow& row : rows) ordered.push_back(&row);
  // Stable, so among rows of the same id the earliest record comes first and is the one kept; ids
  // 5, 3, 5 in record order become 3, 5 (record 1), 5 (record 3), and record 3 is warned about.
  std::stable_sort(
      ordered.begin(), ordered.end(),
      [](const TContainerRow* a, const TContainerRow* b) { return a->ObjectId < b->ObjectId; });
  std::vector<TObject> objects;
  for (const TContainerRow* row : ordered) {
    const std::string id = std::to_string(row->ObjectId);
    // After the sort, equal ids are neighbours, so looking at the last kept object finds every
    // repeat.
    if (!objects.empty() && objects.back().Row->ObjectId == row->ObjectId) {
      warnings.push_back(FormatMessage(kObjectIdRepeated, {id, row->Type, row->Name}));
      continue;
    }
    // Only kept rows are parsed; a list cut short still gives the entries before the cut.
    TContainerProperties properties = ParseContainerProperties(row->Property);
    if (!properties.Warning.empty())
      warnings.push_back(
          FormatMessage(kPropertiesCut, {id, row->Type, row->Name, properties.Warning}));
    objects.push_back({row, std::move(properties)});
  }
  return objects;
}

// Callers pass only Field, Index and Relation rows, so the final branch is a relation, recorded on
// the table it belongs to as its child. Fields are appended in the objects' id order.
void AddChild(TContainerTable& table, const TObject& object) {
  const TContainerRow& row = *object.Row;
  const TContainerProperties& properties = object.Properties;
  if (SameText(row.Type, kFieldType)) {
    table.Fields.push_back({row.Name, properties.Text(cpDefaultValue)});
  } else if (SameText(row.Type, kIndexType)) {
    table.Indexes.push_back({row.Name, properties.Byte(cpIndexKind) == kCandidateIndex});
  } else {
    table.Relations.push_back({properties.Text(cpRelationChildTag),
                               properties.Text(cpRelationParentTable),
                               properties.Text(cpRelationParentTag)});
  }
}

// Only mpFound sets File; every other outcome leaves it empty and adds exactly one problem.
void ResolveFile(TContainerTable& table, const std::filesystem::path& folder) {
  const TMemberPath member = ResolveMemberPath(folder, table.Path);
  switch (member.Outcome) {
    case mpFound:
      table.File = member.File;
      return;
    case mpEmpty:
      table.Problems.push_back(FormatMessage(kTableWithoutPath, {table.Name}));
      return;
    case mpLeavesFolder:
      table.Problems.push_back(FormatMessage(kTablePathLeavesFolder, {table.Name, table.Path}));
      return;
    case mpNoFile:
      table.Problems.push_back(FormatMessage(kTableFileMissing, {table.Name, table.Path}));
      return;
  }
}

}  // namespace

bool TContainerTable::IsKeyTag(std::string_view tag) const {
  // The emptiness test keeps an empty tag from matching a table that has no primary key.
  if (!PrimaryKeyTag.empty() && SameText(tag, PrimaryKeyTag)) return true;
  return std::any_of(Indexes.begin(), Indexes.end(), [tag](const TContainerIndex& index) {
    return index.Candidate && SameText(index.Tag, tag);
  });
}

std::optional<std::string> TContainerTable::FieldCountProblem(int descriptorFieldCount) const {
  if (static_cast<int>(Fields.size()) == descriptorFieldCount) return std::nullopt;
  // With 3 long names and 4 descriptor fields the message names 3, then 4.
  return FormatMessage(kFieldCountDiffers,
                       {Name, std::to_string(Fields.size()), std::to_string(descriptorFieldCount)});
}

const TContainerTable* TDatabaseContainer::FindTable(std::string_view name) const {
  // When two tables share a name in different letter cases, the earlier in object-id order is
  // found.
  const auto it = std::find_if(Tables.begin(), Tables.end(),
                               [name](const TContainerTable& t) { return SameText(t.Name, name); });
  return it == Tables.end() ? nullptr : &*it;
}

TDatabaseContainer ReadDatabaseContainer(const std::string& fileName) {
  TContainerRows rows = ReadContainerRows(fileName);
  TDatabaseContainer container;
  container.FileName = fileName;
  container.CodePage = rows.CodePage;
  container.Warnings = std::move(rows.Warnings);
  // The objects' warnings follow the row reader's file-level warnings.
  const std::vector<TObject> objects = ObjectsOf(rows.Rows, container.Warnings);

  // Maps a table's object id to its index in Tables; an index rather than a pointer, because
  // emplace_back may move the tables.
  std::map<std::int32_t, std::size_t> tableOfObject;
  // A view's fields and properties are the view's, and go with it.
  std::set<std::int32_t> views;
  for (const TObject& object : objects) {
    if (SameText(object.Row->Type, kViewType)) {
      views.insert(object.Row->ObjectId);
      container.Views.push_back(object.Row->Name);
    }
    if (!SameText(object.Row->Type, kTableType)) continue;
    // A repeated id never gets here, so each id is mapped once.
    tableOfObject[object.Row->ObjectId] = container.Tables.size();
    TContainerTable& table = container.Tables.emplace_back();
    table.ObjectId = object.Row->ObjectId;
    table.Name = object.Row->Name;
    table.Path = object.Properties.Text(cpTablePath);
    table.PrimaryKeyTag = object.Properties.Text(cpPrimaryKeyTag);
  }
  // A second pass, so a child attaches to its table whether the table's id is smaller or larger
  // than its own.
  for (const TObject& object : objects) {
    const TContainerRow& row = *object.Row;
    if (!SameText(row.Type, kFieldType) && !SameText(row.Type, kIndexType) &&
        !SameText(row.Type, kRelationType))
      continue;
    const auto parent = tableOfObject.find(row.ParentId);
    // Children of views are dropped without a warning; any other parent that is not a table gets
    // one.
    if (parent == tableOfObject.end() && views.contains(row.ParentId)) continue;
    if (parent == tableOfObject.end()) {
      container.Warnings.push_back(FormatMessage(
          kNoTableParent,
          {std::to_string(row.ObjectId), row.Type, row.Name, std::to_string(row.ParentId)}));
      continue;
    }
    AddChild(container.Tables[parent->second], object);
  }

  // For a bare file name the parent path is empty, which ResolveMemberPath takes as the current
  // folder.
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  for (TContainerTable& table : container.Tables) ResolveFile(table, folder);
  return container;
}

}  // namespace varkelo
