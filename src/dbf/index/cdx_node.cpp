#include "dbf/index/cdx_node.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::size_t kAttributesAt = 0;
constexpr std::size_t kKeyCountAt = 2;
constexpr std::size_t kLeftSiblingAt = 4;
constexpr std::size_t kRightSiblingAt = 8;
constexpr std::size_t kInteriorEntriesAt = 12;
constexpr std::uint16_t kLeafAttribute = 2;

// Leaf node.
constexpr std::size_t kRecNoMaskAt = 14;
constexpr std::size_t kDuplicateMaskAt = 18;
constexpr std::size_t kTrailingMaskAt = 19;
constexpr std::size_t kRecNoBitsAt = 20;
constexpr std::size_t kDuplicateBitsAt = 21;
constexpr std::size_t kTrailingBitsAt = 22;
constexpr std::size_t kEntryBytesAt = 23;
constexpr std::size_t kLeafEntriesAt = 24;
// The three fields of an entry are read as one little-endian number.
constexpr int kMaxEntryBytes = 8;

std::uint32_t LoadU32BE(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

std::uint64_t LoadLittleEndian(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// The bits above the lowest `bits`; a shift by the whole width gives none.
std::uint64_t Above(std::uint64_t value, int bits) {
  return bits >= 64 ? 0 : value >> bits;
}

}  // namespace

TCdxNode::TCdxNode(std::span<const std::uint8_t, kCdxNodeSize> bytes) {
  std::copy(bytes.begin(), bytes.end(), FBytes.begin());
}

bool TCdxNode::IsLeaf() const {
  return (LoadU16LE(&FBytes[kAttributesAt]) & kLeafAttribute) != 0;
}

int TCdxNode::KeyCount() const {
  return LoadU16LE(&FBytes[kKeyCountAt]);
}

std::uint32_t TCdxNode::LeftSibling() const {
  return LoadU32LE(&FBytes[kLeftSiblingAt]);
}

std::uint32_t TCdxNode::RightSibling() const {
  return LoadU32LE(&FBytes[kRightSiblingAt]);
}

std::optional<std::uint32_t> TCdxNode::Child(int entry, int keyLength) const {
  if (entry < 0 || keyLength <= 0) return std::nullopt;
  const std::size_t entryLength = static_cast<std::size_t>(keyLength) + 8;
  const std::size_t at = kInteriorEntriesAt + static_cast<std::size_t>(entry) * entryLength;
  if (at + entryLength > kCdxNodeSize) return std::nullopt;
  return LoadU32BE(&FBytes[at + static_cast<std::size_t>(keyLength) + 4]);
}

std::optional<std::vector<TCdxKey>> TCdxNode::LeafKeys(int keyLength, char pad) const {
  const int entryBytes = FBytes[kEntryBytesAt];
  const int recNoBits = FBytes[kRecNoBitsAt];
  const int duplicateBits = FBytes[kDuplicateBitsAt];
  const int trailingBits = FBytes[kTrailingBitsAt];
  if (keyLength <= 0 || entryBytes < 1 || entryBytes > kMaxEntryBytes ||
      recNoBits + duplicateBits + trailingBits > entryBytes * 8)
    return std::nullopt;
  const auto count = static_cast<std::size_t>(KeyCount());
  const std::size_t entriesEnd = kLeafEntriesAt + count * static_cast<std::size_t>(entryBytes);
  if (entriesEnd > kCdxNodeSize) return std::nullopt;

  const std::uint32_t recNoMask = LoadU32LE(&FBytes[kRecNoMaskAt]);
  const std::uint8_t duplicateMask = FBytes[kDuplicateMaskAt];
  const std::uint8_t trailingMask = FBytes[kTrailingMaskAt];
  const auto length = static_cast<std::size_t>(keyLength);
  std::vector<TCdxKey> keys;
  keys.reserve(count);
  std::string previous;
  std::size_t keyBytesAt = kCdxNodeSize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t fields = LoadLittleEndian(
        &FBytes[kLeafEntriesAt + i * static_cast<std::size_t>(entryBytes)], entryBytes);
    const auto recNo = static_cast<std::uint32_t>(fields) & recNoMask;
    const std::size_t duplicate = Above(fields, recNoBits) & duplicateMask;
    const std::size_t trailing = Above(fields, recNoBits + duplicateBits) & trailingMask;
    // Shared bytes come from the previous key of this node; the first has none.
    if (duplicate > previous.size() || duplicate + trailing > length) return std::nullopt;
    const std::size_t stored = length - duplicate - trailing;
    if (keyBytesAt < entriesEnd + stored) return std::nullopt;
    keyBytesAt -= stored;
    std::string key = previous.substr(0, duplicate);
    key.append(reinterpret_cast<const char*>(&FBytes[keyBytesAt]), stored);
    key.append(trailing, pad);
    previous = key;
    keys.push_back({std::move(key), recNo});
  }
  return keys;
}

}  // namespace varkelo
