/*
 * Holds the index state every layout shares. Open resets it and lets the subclass's ReadIndexes
 * fill the tags. Selection picks the one tag the accessors describe. The upkeep operations run
 * each tag's TTagUpkeep in order between BeginUpdate and EndUpdate, and undo the earlier tags when
 * a later one fails.
 */
#include "dbf/index/index_file.h"

#include <filesystem>

#include "base/same_text.h"
#include "data/kinds/messages.h"

namespace varkelo {

namespace {

constexpr char kRebuildDamaged[] = "Index file \"%s\" is damaged: rebuild it (index rebuild).";

}  // namespace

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
  SetNotUpdatable("");
  FUpkeeps.clear();
  FTags.clear();
  FSelectedIndex = -1;
  FIndexName.clear();
  ReadIndexes();
  // A single-index file, or one with fewer than two tags, gives umCurrent; two or more tags give
  // umAll.
  FUpdateMode = FSingleIndex || TagCount() < 2 ? umCurrent : umAll;
  FOpened = true;
}

void TIndexFile::Close() {
  if (!FOpened && !IsActive()) return;
  FUpkeeps.clear();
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
  // The parser is stored only once ParseExpression returns, so a compile error leaves the tag's
  // parser as it was.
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
  // A single-index file selects its only tag, whatever the name.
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
  // An unknown name keeps the old selection, so def then describes the tag that was already
  // selected.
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
  // Puts back the caller's selection, -1 included.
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

namespace varkelo {

void TIndexFile::SetRecordReader(const TRecordReader& reader) {
  FReader = reader;
  for (const auto& upkeep : FUpkeeps) upkeep->SetRecordReader(reader);
}

TTagUpkeep* TIndexFile::Upkeep(int tag) {
  return tag >= 0 && tag < static_cast<int>(FUpkeeps.size())
             ? FUpkeeps[static_cast<std::size_t>(tag)].get()
             : nullptr;
}

template <typename Change, typename Undo>
void TIndexFile::Run(Change&& change, Undo&& undo) {
  // With no upkeeps nothing runs, and BeginUpdate is not called.
  if (FUpkeeps.empty()) return;
  BeginUpdate();
  std::size_t done = 0;
  // The tags already changed are put back, as far as they let themselves.
  auto putBack = [&] {
    // Only tags that finished their change are undone; the one that threw is not. With three tags
    // and a failure on the third, tags 0 and 1 are undone. An undo that raises EDbfError is passed
    // over so the rest still run.
    for (std::size_t i = 0; i < done; ++i) try {
        undo(*FUpkeeps[i]);
      } catch (const EDbfError&) {
      }
    EndUpdate();
  };
  try {
    for (; done < FUpkeeps.size(); ++done) change(*FUpkeeps[done]);
  } catch (const EIndexDamaged& e) {
    putBack();
    // The rebuild line names the file by its last path component only.
    throw EDbfError(
        std::string(e.what()) + "\n" +
        FormatMessage(kRebuildDamaged, {std::filesystem::path(FileName()).filename().string()}));
  } catch (...) {
    putBack();
    throw;
  }
  EndUpdate();
}

void TIndexFile::CheckInsert(std::span<const std::uint8_t> record) {
  // The checks write nothing, so their undo does nothing.
  Run([&](TTagUpkeep& upkeep) { upkeep.CheckInsert(record); }, [](TTagUpkeep&) {});
}

void TIndexFile::CheckUpdate(std::span<const std::uint8_t> before,
                             std::span<const std::uint8_t> after) {
  Run([&](TTagUpkeep& upkeep) { upkeep.CheckUpdate(before, after); }, [](TTagUpkeep&) {});
}

void TIndexFile::InsertKeys(std::int32_t recNo, std::span<const std::uint8_t> record) {
  Run([&](TTagUpkeep& upkeep) { upkeep.Insert(recNo, record); },
      [&](TTagUpkeep& upkeep) { upkeep.Remove(recNo, record); });
}

void TIndexFile::RemoveKeys(std::int32_t recNo, std::span<const std::uint8_t> record) {
  Run([&](TTagUpkeep& upkeep) { upkeep.Remove(recNo, record); },
      [&](TTagUpkeep& upkeep) { upkeep.Insert(recNo, record); });
}

void TIndexFile::UpdateKeys(std::int32_t recNo, std::span<const std::uint8_t> before,
                            std::span<const std::uint8_t> after) {
  // Undone by the reverse update, from after back to before.
  Run([&](TTagUpkeep& upkeep) { upkeep.Update(recNo, before, after); },
      [&](TTagUpkeep& upkeep) { upkeep.Update(recNo, after, before); });
}

}  // namespace varkelo
