#include "dbf/index/index_file.h"

#include "base/same_text.h"

namespace varkelo {

TIndexFile::TIndexFile(const TTableFieldAccess& table, TXBaseVersion version)
    : FTable(table), FIndexVersion(version) {
  SetVirtualLocks(false);
  SetPageOffsetByHeader(false);
}

TIndexFile::~TIndexFile() {
  Close();
}

void TIndexFile::Open() {
  if (FOpened) return;
  OpenFile();
  FForceClose = false;
  FForceReadOnly = false;
  FDamage.clear();
  FTags.clear();
  FSelectedIndex = -1;
  FIndexName.clear();
  ReadIndexes();
  FUpdateMode = FSingleIndex || TagCount() < 2 ? umCurrent : umAll;
  FOpened = true;
}

void TIndexFile::Close() {
  if (!FOpened && !IsActive()) return;
  FTags.clear();
  FSelectedIndex = -1;
  FIndexName.clear();
  CloseFile();
  FOpened = false;
}

void TIndexFile::MarkDamaged(std::string what) {
  FDamage = std::move(what);
  FForceClose = true;
}

void TIndexFile::CompileTag(TIndexTagInfo& tag, std::int32_t maxKeyLength) const {
  auto parser = std::make_unique<TDbfIndexParser>(FTable, maxKeyLength);
  parser->ParseExpression(tag.Expression);
  tag.Parser = std::move(parser);
}

void TIndexFile::GetIndexNames(TIndexNames& names) {
  if (FSingleIndex) return;
  for (const TIndexTagInfo& tag : FTags) names.emplace_back(tag.Name, this);
}

int TIndexFile::IndexOf(std::string_view name) const {
  for (int i = 0; i < TagCount(); ++i)
    if (SameText(FTags[static_cast<std::size_t>(i)].Name, name)) return i;
  return -1;
}

void TIndexFile::SetIndexName(std::string_view name) {
  const int tag = FSingleIndex ? (TagCount() > 0 ? 0 : -1) : IndexOf(name);
  if (tag >= 0) SelectIndex(tag);
}

void TIndexFile::SelectIndex(int tag) {
  FSelectedIndex = tag;
  FIndexName = tag >= 0 && !FSingleIndex ? FTags[static_cast<std::size_t>(tag)].Name : "";
}

const TIndexTagInfo* TIndexFile::SelectedTag() const {
  return FSelectedIndex >= 0 && FSelectedIndex < TagCount()
             ? &FTags[static_cast<std::size_t>(FSelectedIndex)]
             : nullptr;
}

void TIndexFile::GetIndexInfo(std::string_view tagName, TDbfIndexDef& def) {
  const int previous = FSelectedIndex;
  SetIndexName(tagName);
  def.IndexFile = FSingleIndex ? FileName() : FIndexName;
  def.SortField = Expression();
  def.ForExpression = ForExpression();
  def.KeyCompiled = KeyCompiled();
  def.Options = {ixExpression};
  if (IsDescending()) def.Options.push_back(ixDescending);
  if (UniqueMode() == 1) def.Options.push_back(ixUnique);
  if (UniqueMode() == 2) def.Options.push_back(ixPrimary);
  def.Temporary = true;
  SelectIndex(previous);
}

std::string TIndexFile::Expression() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr ? tag->Expression : std::string();
}

std::string TIndexFile::ForExpression() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr ? tag->ForExpression : std::string();
}

bool TIndexFile::IsDescending() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr && tag->Descending;
}

int TIndexFile::UniqueMode() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr ? tag->UniqueMode : 0;
}

std::int32_t TIndexFile::KeyLength() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr ? tag->KeyLength : 0;
}

bool TIndexFile::KeyCompiled() const {
  const TIndexTagInfo* tag = SelectedTag();
  return tag != nullptr && tag->Parser != nullptr;
}

}  // namespace varkelo
