#include "dbf/index/cdx_node_writer.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "dbf/core/dbf_common.h"
#include "dbf/index/cdx_node_layout.h"

namespace varkelo {

namespace {

constexpr std::uint16_t kInteriorAttribute = 0;
constexpr int kLeastRecNoBits = 16;

int BitsFor(std::uint64_t value) {
  return std::max(1, static_cast<int>(std::bit_width(value)));
}

std::uint32_t Mask(int bits) {
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

void StoreHeader(const TCdxNodeContents& node, std::uint16_t attributes, TCdxNodeBytes& bytes) {
  StoreU16LE(&bytes[kCdxAttributesAt],
             static_cast<std::uint16_t>(attributes | (node.Root ? kCdxRootAttribute : 0)));
  StoreU16LE(&bytes[kCdxKeyCountAt], static_cast<std::uint16_t>(node.Keys.size()));
  StoreU32LE(&bytes[kCdxLeftSiblingAt], node.Left);
  StoreU32LE(&bytes[kCdxRightSiblingAt], node.Right);
}

std::optional<TCdxNodeBytes> EncodeInterior(const TCdxNodeContents& node, int keyLength) {
  const auto length = static_cast<std::size_t>(keyLength);
  const std::size_t entryLength = length + 8;
  if (node.Children.size() != node.Keys.size() ||
      kCdxInteriorEntriesAt + node.Keys.size() * entryLength > kCdxNodeSize)
    return std::nullopt;
  TCdxNodeBytes bytes{};
  StoreHeader(node, kInteriorAttribute, bytes);
  for (std::size_t i = 0; i < node.Keys.size(); ++i) {
    std::uint8_t* at = &bytes[kCdxInteriorEntriesAt + i * entryLength];
    std::copy_n(node.Keys[i].Key.begin(), length, at);
    StoreU32BE(at + length, node.Keys[i].RecNo);
    StoreU32BE(at + length + 4, node.Children[i]);
  }
  return bytes;
}

std::optional<TCdxNodeBytes> EncodeLeaf(const TCdxNodeContents& node, int keyLength,
                                        std::optional<char> pad) {
  const int countBits = BitsFor(static_cast<std::uint64_t>(keyLength));
  std::uint32_t highest = 0;
  for (const TCdxKey& key : node.Keys) highest = std::max(highest, key.RecNo);
  // At least 16 bits for record numbers, as FoxPro's own leaves have.
  const int entryBytes = (std::max(BitsFor(highest), kLeastRecNoBits) + 2 * countBits + 7) / 8;
  // The spare bits of the entry widen the record number for later ones.
  const int recNoBits = std::min(entryBytes * 8 - 2 * countBits, 32);

  TCdxNodeBytes bytes{};
  StoreHeader(node, kCdxLeafAttribute, bytes);
  StoreU32LE(&bytes[kCdxRecNoMaskAt], Mask(recNoBits));
  bytes[kCdxDuplicateMaskAt] = static_cast<std::uint8_t>(Mask(countBits));
  bytes[kCdxTrailingMaskAt] = static_cast<std::uint8_t>(Mask(countBits));
  bytes[kCdxRecNoBitsAt] = static_cast<std::uint8_t>(recNoBits);
  bytes[kCdxDuplicateBitsAt] = static_cast<std::uint8_t>(countBits);
  bytes[kCdxTrailingBitsAt] = static_cast<std::uint8_t>(countBits);
  bytes[kCdxEntryBytesAt] = static_cast<std::uint8_t>(entryBytes);

  const auto width = static_cast<std::size_t>(entryBytes);
  std::size_t keyBytesAt = kCdxNodeSize;
  std::string_view previous;
  for (std::size_t i = 0; i < node.Keys.size(); ++i) {
    const std::string_view key = node.Keys[i].Key;
    const std::size_t entryAt = kCdxLeafEntriesAt + i * width;
    std::size_t trailing = 0;
    if (pad)
      while (trailing < key.size() && key[key.size() - 1 - trailing] == *pad) ++trailing;
    std::size_t duplicate = 0;
    const std::size_t shareable = std::min(previous.size(), key.size() - trailing);
    while (duplicate < shareable && previous[duplicate] == key[duplicate]) ++duplicate;
    const std::size_t stored = key.size() - duplicate - trailing;
    if (entryAt + width + stored > keyBytesAt) return std::nullopt;
    keyBytesAt -= stored;
    std::copy_n(key.begin() + static_cast<std::ptrdiff_t>(duplicate), stored, &bytes[keyBytesAt]);
    const std::uint64_t fields = std::uint64_t{node.Keys[i].RecNo} |
                                 std::uint64_t{duplicate} << recNoBits |
                                 std::uint64_t{trailing} << (recNoBits + countBits);
    for (std::size_t b = 0; b < width; ++b)
      bytes[entryAt + b] = static_cast<std::uint8_t>(fields >> (8 * b));
    previous = key;
  }
  const std::size_t entriesEnd = kCdxLeafEntriesAt + node.Keys.size() * width;
  StoreU16LE(&bytes[kCdxFreeSpaceAt], static_cast<std::uint16_t>(keyBytesAt - entriesEnd));
  return bytes;
}

}  // namespace

std::optional<TCdxNodeBytes> EncodeCdxNode(const TCdxNodeContents& node, int keyLength,
                                           std::optional<char> pad) {
  for (const TCdxKey& key : node.Keys)
    if (key.Key.size() != static_cast<std::size_t>(keyLength)) return std::nullopt;
  return node.Leaf ? EncodeLeaf(node, keyLength, pad) : EncodeInterior(node, keyLength);
}

}  // namespace varkelo
