#include "dbf/index/cdx_node.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"
#include "dbf/index/cdx_node_layout.h"

namespace varkelo {

namespace {

// The three fields of an entry are read as one little-endian number.
constexpr int kMaxEntryBytes = 8;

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
  return (LoadU16LE(&FBytes[kCdxAttributesAt]) & kCdxLeafAttribute) != 0;
}

int TCdxNode::KeyCount() const {
  return LoadU16LE(&FBytes[kCdxKeyCountAt]);
}

std::uint32_t TCdxNode::LeftSibling() const {
  return LoadU32LE(&FBytes[kCdxLeftSiblingAt]);
}

std::uint32_t TCdxNode::RightSibling() const {
  return LoadU32LE(&FBytes[kCdxRightSiblingAt]);
}

std::optional<std::uint32_t> TCdxNode::Child(int entry, int keyLength) const {
  if (entry < 0 || keyLength <= 0) return std::nullopt;
  const std::size_t entryLength = static_cast<std::size_t>(keyLength) + 8;
  const std::size_t at = kCdxInteriorEntriesAt + static_cast<std::size_t>(entry) * entryLength;
  if (at + entryLength > kCdxNodeSize) return std::nullopt;
  return LoadU32BE(&FBytes[at + static_cast<std::size_t>(keyLength) + 4]);
}

std::optional<std::vector<TCdxKey>> TCdxNode::LeafKeys(int keyLength, char pad) const {
  const int entryBytes = FBytes[kCdxEntryBytesAt];
  const int recNoBits = FBytes[kCdxRecNoBitsAt];
  const int duplicateBits = FBytes[kCdxDuplicateBitsAt];
  const int trailingBits = FBytes[kCdxTrailingBitsAt];
  if (keyLength <= 0 || entryBytes < 1 || entryBytes > kMaxEntryBytes ||
      recNoBits + duplicateBits + trailingBits > entryBytes * 8)
    return std::nullopt;
  const auto count = static_cast<std::size_t>(KeyCount());
  const std::size_t entriesEnd = kCdxLeafEntriesAt + count * static_cast<std::size_t>(entryBytes);
  if (entriesEnd > kCdxNodeSize) return std::nullopt;

  const std::uint32_t recNoMask = LoadU32LE(&FBytes[kCdxRecNoMaskAt]);
  const std::uint8_t duplicateMask = FBytes[kCdxDuplicateMaskAt];
  const std::uint8_t trailingMask = FBytes[kCdxTrailingMaskAt];
  const auto length = static_cast<std::size_t>(keyLength);
  std::vector<TCdxKey> keys;
  keys.reserve(count);
  std::string previous;
  std::size_t keyBytesAt = kCdxNodeSize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t fields = LoadLittleEndian(
        &FBytes[kCdxLeafEntriesAt + i * static_cast<std::size_t>(entryBytes)], entryBytes);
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
