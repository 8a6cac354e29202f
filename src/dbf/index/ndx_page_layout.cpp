/*
 * Converts 512-byte .ndx pages to and from TIndexNode. Decode checks the key count against the
 * tag's limits, tells a leaf from an interior page, and reads one key-less entry more for an
 * interior page. Encode writes the same form back. Fits tells whether a node can be encoded in one
 * page.
 */
#include "dbf/index/ndx_page_layout.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::int64_t kPageHeader = 4;
constexpr char kPageOverfull[] = "An index page holds more entries than fit it.";

}  // namespace

std::int64_t TNdxPageLayout::Slots() const {
  // Entries fill the page after its 4-byte count: 16-byte entries give 31 slots.
  return FEntryLength <= 0 ? 0 : (512 - kPageHeader) / FEntryLength;
}

TIndexNode TNdxPageLayout::Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const {
  TIndexNode node;
  node.Page = page;
  const std::int64_t count = LoadU32LE(bytes.data());
  // An entry must hold the child block, the record number and the key.
  if (count > FMaxKeys || count > Slots() || FEntryLength < FKeyLength + 8)
    throw EIndexDamaged(kPageOverfull);
  const std::uint8_t* first = bytes.data() + kPageHeader;
  // A full page has no room for the extra pointer, so it must be a leaf. Otherwise, a leaf is the
  // page whose first child block is zero.
  node.Leaf = count >= Slots() || LoadU32LE(first) == 0;
  const std::int64_t entries = node.Leaf ? count : count + 1;
  node.LastKeyOpen = !node.Leaf;
  node.Entries.resize(static_cast<std::size_t>(entries));
  for (std::int64_t i = 0; i < entries; ++i) {
    TIndexEntry& entry = node.Entries[static_cast<std::size_t>(i)];
    const std::uint8_t* at = first + i * FEntryLength;
    entry.Child = node.Leaf ? 0 : LoadU32LE(at);
    entry.RecNo = node.Leaf ? LoadU32LE(at + 4) : 0;
    if (node.Leaf || i < count)
      entry.Key.assign(reinterpret_cast<const char*>(at + 8), static_cast<std::size_t>(FKeyLength));
  }
  return node;
}

void TNdxPageLayout::Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const {
  const auto entries = static_cast<std::int64_t>(node.Entries.size());
  // The trailing key-less pointer is not counted, and an empty interior node stores 0.
  const std::int64_t count = node.Leaf ? entries : std::max<std::int64_t>(entries - 1, 0);
  StoreU32LE(bytes.data(), static_cast<std::uint32_t>(count));
  for (std::int64_t i = 0; i < entries; ++i) {
    const TIndexEntry& entry = node.Entries[static_cast<std::size_t>(i)];
    std::uint8_t* at = bytes.data() + kPageHeader + i * FEntryLength;
    StoreU32LE(at, node.Leaf ? 0 : entry.Child);
    StoreU32LE(at + 4, node.Leaf ? entry.RecNo : 0);
    if (node.Leaf || i < count)
      std::copy_n(entry.Key.begin(), std::min<std::size_t>(entry.Key.size(), FKeyLength), at + 8);
  }
}

bool TNdxPageLayout::Fits(const TIndexNode& node) const {
  const auto entries = static_cast<std::int64_t>(node.Entries.size());
  if (node.Leaf) return entries <= FMaxKeys && entries <= Slots();
  // An interior node has one key fewer than entries, but its key-less entry still takes a slot.
  return entries - 1 <= FMaxKeys && entries <= Slots();
}

}  // namespace varkelo
