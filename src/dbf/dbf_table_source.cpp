// The DBF table as the transfer engine's source table: its file, the
// description of its fields, its values read from the record images, its
// production index's tags and its database container.
#include <filesystem>
#include <string>
#include <string_view>

#include "data/kinds/messages.h"
#include "dbf/container/container_name_map.h"
#include "dbf/dbf_table.h"
#include "dbf/record_values.h"

namespace varkelo {

namespace {

// Both messages take the field name and then the count.
constexpr std::string_view kLogicalsUnread =
    "Field \"%s\": %s values of a byte that is no logical were read as null.";
constexpr std::string_view kMemosUnread =
    "Field \"%s\": %s memos missing from the memo file were read as null.";

}  // namespace

// The table name becomes the path, and access decides read-only before Open.
void TDbfTable::OpenFile(const std::string& path, TSourceAccess access) {
  SetTableName(path);
  SetReadOnly(access == saReadOnly);
  Open();
}

void TDbfTable::CloseFile() {
  Close();
  SetTableName("");
}

// A field with no DBF def gives a default-constructed description.
TStoredField TDbfTable::StoredField(int index) const {
  const TDbfFieldDef* def = DbfFieldDef(index);
  if (def == nullptr) return {};
  return {static_cast<char>(def->NativeFieldType()), def->Size(), def->Precision(),
          def->StoredLength(), def->StoredDecimals()};
}

std::vector<std::string> TDbfTable::OpenWarnings() const {
  return FDbfFile ? FDbfFile->OpenWarnings() : std::vector<std::string>();
}

// Each new reader resets the unread counts to zero for every field. Without an open file the base
// class supplies the reader.
std::unique_ptr<TRecordValues> TDbfTable::NewRecordValues(TValueForm form) {
  if (!FDbfFile) return TSourceTable::NewRecordValues(form);
  FUnreadValues.assign(static_cast<std::size_t>(FieldCount()), {0, 0});
  return std::make_unique<TDbfRecordValues>(*this, form);
}

// Turns a yes/no question into the handler form that sets the open flag. An empty question clears
// the handler. Either change only reaches the file at the next InternalOpen.
void TDbfTable::SetOnMemoMissing(TMemoMissingQuestion question) {
  if (!question) {
    OnMemoMissing = nullptr;
    return;
  }
  OnMemoMissing = [question = std::move(question)](const std::string& memoFile, bool& open) {
    open = question(memoFile);
  };
}

// Indexes outside the counted fields are ignored.
void TDbfTable::CountUnreadValue(int index, TUnreadValue what) {
  if (index >= 0 && static_cast<std::size_t>(index) < FUnreadValues.size())
    ++FUnreadValues[static_cast<std::size_t>(index)][what];
}

// Gives one warning for each field and kind of value whose count is above zero.
std::vector<std::string> TDbfTable::ValueWarnings() const {
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < FUnreadValues.size() && i < static_cast<std::size_t>(FieldCount());
       ++i) {
    const std::string& name = Fields()[static_cast<int>(i)].FieldName();
    if (const std::int64_t count = FUnreadValues[i][uvLogical]; count > 0)
      warnings.push_back(FormatMessage(kLogicalsUnread, {name, std::to_string(count)}));
    if (const std::int64_t count = FUnreadValues[i][uvMemo]; count > 0)
      warnings.push_back(FormatMessage(kMemosUnread, {name, std::to_string(count)}));
  }
  return warnings;
}

// Only defs marked temporary are reported. Unique and primary both count as unique.
std::vector<TSourceIndexTag> TDbfTable::IndexTags() const {
  std::vector<TSourceIndexTag> tags;
  for (const TDbfIndexDef& def : FIndexDefs) {
    if (!def.Temporary) continue;
    tags.push_back({def.IndexFile, def.SortField, def.ForExpression,
                    def.Has(ixUnique) || def.Has(ixPrimary), def.Has(ixDescending),
                    def.KeyCompiled});
  }
  return tags;
}

std::vector<std::string> TDbfTable::DescriptorNames() const {
  return FDbfFile ? DescriptorFieldNames(FDbfFile->FieldDefs()) : std::vector<std::string>();
}

std::string TDbfTable::ContainerPath() const {
  return FDbfFile ? FDbfFile->Backlink() : std::string();
}

void TDbfTable::AddIndexFile(const std::string& path) {
  TDbfIndexDef def;
  def.IndexFile = std::filesystem::absolute(path).string();
  FIndexDefs.push_back(def);
}

// A name with an extension is made absolute to match the stored index defs. A non-empty name that
// SetIndexName could not resolve leaves FIndexName empty, which raises kOrderUnknown.
void TDbfTable::SetOrder(const std::string& name) {
  CheckActive();
  const std::string wanted =
      std::filesystem::path(name).has_extension() ? std::filesystem::absolute(name).string() : name;
  SetIndexName(wanted);
  if (!wanted.empty() && FIndexName.empty()) throw EDbfError(FormatMessage(kOrderUnknown, {name}));
}

std::string TDbfTable::StaleIndex() const {
  return FDbfFile ? FDbfFile->StaleIndex() : std::string();
}

std::string TDbfTable::ProductionIndexName() const {
  return FDbfFile && FDbfFile->ProductionIndexPresent() ? FDbfFile->ProductionIndexName()
                                                        : std::string();
}

// The parser is bound to the open file, so the table must be active.
std::unique_ptr<TDbfParser> TDbfTable::NewExpressionParser() const {
  CheckActive();
  return std::make_unique<TDbfParser>(*FDbfFile);
}

}  // namespace varkelo
