/*
 * Translates production-index pages to and from TIndexNode. A page has a 16-bit count, then
 * fixed-length entries from byte 8, each a 4-byte pointer followed by the key. An interior page
 * keeps one keyless pointer past its count, which decodes as an open last entry.
 */
#include "dbf/index/mdx_page_layout.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::int64_t kPageHeader = 8;
constexpr char kPageOverfull[] = "An index page holds more entries than fit it.";

}  // namespace

std::int64_t TMdxPageLayout::Slots() const {
  // Example: entry length 20 gives (1024 − 8) / 20 = 50 slots.
  return FEntryLength <= 0 ? 0 : (1024 - kPageHeader) / FEntryLength;
}

TIndexNode TMdxPageLayout::Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const {
  TIndexNode node;
  node.Page = page;
  const std::int64_t count = LoadU16LE(bytes.data());
  if (count > FMaxKeys || count > Slots() || FEntryLength < FKeyLength + 4)
    throw EIndexDamaged(kPageOverfull);
  auto refAt = [&](std::int64_t i) {
    return LoadU32LE(bytes.data() + kPageHeader + i * FEntryLength);
  };
  // A page is interior only when a slot exists after its last key and that slot holds a nonzero
  // pointer; otherwise it is a leaf.
  node.Leaf = !(count < FMaxKeys && count < Slots() && refAt(count) != 0);
  const std::int64_t entries = node.Leaf ? count : count + 1;
  node.LastKeyOpen = !node.Leaf;
  node.Entries.resize(static_cast<std::size_t>(entries));
  for (std::int64_t i = 0; i < entries; ++i) {
    TIndexEntry& entry = node.Entries[static_cast<std::size_t>(i)];
    (node.Leaf ? entry.RecNo : entry.Child) = refAt(i);
    if (node.Leaf || i < count) {
      const auto* key = bytes.data() + kPageHeader + i * FEntryLength + 4;
      entry.Key.assign(reinterpret_cast<const char*>(key), static_cast<std::size_t>(FKeyLength));
    }
  }
  return node;
}

void TMdxPageLayout::Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const {
  const auto entries = static_cast<std::int64_t>(node.Entries.size());
  const std::int64_t count = node.Leaf ? entries : std::max<std::int64_t>(entries - 1, 0);
  StoreU16LE(bytes.data(), static_cast<std::uint16_t>(count));
  for (std::int64_t i = 0; i < entries; ++i) {
    const TIndexEntry& entry = node.Entries[static_cast<std::size_t>(i)];
    std::uint8_t* at = bytes.data() + kPageHeader + i * FEntryLength;
    StoreU32LE(at, node.Leaf ? entry.RecNo : entry.Child);
    if (node.Leaf || i < count)
      std::copy_n(entry.Key.begin(), std::min<std::size_t>(entry.Key.size(), FKeyLength), at + 4);
  }
}

bool TMdxPageLayout::Fits(const TIndexNode& node) const {
  const auto entries = static_cast<std::int64_t>(node.Entries.size());
  if (node.Leaf) return entries <= FMaxKeys && entries <= Slots();
  // The interior count must stay below FMaxKeys, because Decode looks for the bare pointer only
  // when count < FMaxKeys; the bare pointer needs a slot of its own.
  return entries - 1 < FMaxKeys && entries <= Slots();
}

}  // namespace varkelo
