#include "dbf/index/tag_upkeep.h"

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
  if (!newKey || KeyOf(before) == newKey) return;
  if (FTree.ContainsKey(*newKey)) Refuse(after);
}

void TTagUpkeep::Insert(std::int32_t recNo, std::span<const std::uint8_t> record) {
  const auto key = KeyOf(record);
  if (!key) return;
  if (FMode == kmDistinct && FTree.ContainsKey(*key)) Refuse(record);
  if (FMode == kmUnique && FTree.ContainsKey(*key)) return;
  FTree.Insert({*key, static_cast<std::uint32_t>(recNo), 0});
}

void TTagUpkeep::Remove(std::int32_t recNo, std::span<const std::uint8_t> record) {
  if (const auto key = KeyOf(record)) FTree.Remove({*key, static_cast<std::uint32_t>(recNo), 0});
}

void TTagUpkeep::Update(std::int32_t recNo, std::span<const std::uint8_t> before,
                        std::span<const std::uint8_t> after) {
  const auto oldKey = KeyOf(before);
  const auto newKey = KeyOf(after);
  if (oldKey == newKey) return;
  if (newKey && FMode == kmDistinct && FTree.ContainsKey(*newKey)) Refuse(after);
  if (oldKey) FTree.Remove({*oldKey, static_cast<std::uint32_t>(recNo), 0});
  if (newKey && !(FMode == kmUnique && FTree.ContainsKey(*newKey)))
    FTree.Insert({*newKey, static_cast<std::uint32_t>(recNo), 0});
}

}  // namespace varkelo
