/*
 * Implements TTagUpkeep. Each change first reduces a record to a key with KeyOf, which gives none
 * when the FOR clause fails. Normal tags insert or remove that key directly. Distinct tags first
 * refuse a key the tree already holds. Unique tags go through InsertFirst and RemoveFirst, so only
 * the lowest record number of each value stays in the tree.
 */
#include "dbf/index/tag_upkeep.h"

#include <vector>

#include "data/kinds/messages.h"

namespace varkelo {

TTagUpkeep::TTagUpkeep(std::string tagName, TIndexTree& tree, std::unique_ptr<TTagKeys> keys,
                       TUniqueMode mode)
    : FTagName(std::move(tagName)), FTree(tree), FKeys(std::move(keys)), FMode(mode) {}

std::optional<std::string> TTagUpkeep::KeyOf(std::span<const std::uint8_t> record) {
  if (!FKeys->Holds(record)) return std::nullopt;
  return FKeys->Key(record);
}

void TTagUpkeep::Refuse(std::span<const std::uint8_t> record) {
  throw EDbfError(FormatMessage(kKeyViolation, {FTagName, FKeys->Text(record)}));
}

void TTagUpkeep::CheckInsert(std::span<const std::uint8_t> record) {
  if (FMode != kmDistinct) return;
  if (const auto key = KeyOf(record); key && FTree.ContainsKey(*key)) Refuse(record);
}

void TTagUpkeep::CheckUpdate(std::span<const std::uint8_t> before,
                             std::span<const std::uint8_t> after) {
  if (FMode != kmDistinct) return;
  const auto newKey = KeyOf(after);
  // A record that keeps its key is not a violation, because the tree entry with that key is its
  // own.
  if (!newKey || KeyOf(before) == newKey) return;
  if (FTree.ContainsKey(*newKey)) Refuse(after);
}

void TTagUpkeep::InsertFirst(std::int32_t recNo, const std::string& key) {
  const auto holder = FTree.FindKey(key);
  // A lower-numbered record already holds the value, so this one stays out.
  if (holder && holder->RecNo < static_cast<std::uint32_t>(recNo)) return;
  // The later holder leaves only after the new entry is in, so the key is in the tree at every
  // step.
  FTree.Insert({key, static_cast<std::uint32_t>(recNo), 0});
  if (holder) FTree.Remove(*holder);
}

void TTagUpkeep::RemoveFirst(std::int32_t recNo, const std::string& key) {
  // There is nothing more to do when this record was not the holder, or when no reader is set.
  if (!FTree.Remove({key, static_cast<std::uint32_t>(recNo), 0}) || !FReader.Read) return;
  std::vector<std::uint8_t> record(FReader.RecordSize);
  const std::int32_t count = FReader.Count();
  // Records are scanned in ascending order, so the first match is the lowest record number left
  // with the key.
  for (std::int32_t other = 1; other <= count; ++other) {
    if (other == recNo || !FReader.Read(other, record)) continue;
    if (KeyOf(record) != key) continue;
    FTree.Insert({key, static_cast<std::uint32_t>(other), 0});
    return;
  }
}

void TTagUpkeep::Insert(std::int32_t recNo, std::span<const std::uint8_t> record) {
  const auto key = KeyOf(record);
  if (!key) return;
  if (FMode == kmDistinct && FTree.ContainsKey(*key)) Refuse(record);
  if (FMode == kmUnique) {
    InsertFirst(recNo, *key);
    return;
  }
  FTree.Insert({*key, static_cast<std::uint32_t>(recNo), 0});
}

void TTagUpkeep::Remove(std::int32_t recNo, std::span<const std::uint8_t> record) {
  const auto key = KeyOf(record);
  if (!key) return;
  if (FMode == kmUnique)
    RemoveFirst(recNo, *key);
  else
    FTree.Remove({*key, static_cast<std::uint32_t>(recNo), 0});
}

void TTagUpkeep::Update(std::int32_t recNo, std::span<const std::uint8_t> before,
                        std::span<const std::uint8_t> after) {
  const auto oldKey = KeyOf(before);
  const auto newKey = KeyOf(after);
  // Also returns when the record is outside the tag both before and after the change.
  if (oldKey == newKey) return;
  if (newKey && FMode == kmDistinct && FTree.ContainsKey(*newKey)) Refuse(after);
  if (FMode == kmUnique) {
    // The new key goes in before the old one leaves. RemoveFirst skips this record when it looks
    // for a successor.
    if (newKey) InsertFirst(recNo, *newKey);
    if (oldKey) RemoveFirst(recNo, *oldKey);
    return;
  }
  if (oldKey) FTree.Remove({*oldKey, static_cast<std::uint32_t>(recNo), 0});
  if (newKey) FTree.Insert({*newKey, static_cast<std::uint32_t>(recNo), 0});
}

}  // namespace varkelo
