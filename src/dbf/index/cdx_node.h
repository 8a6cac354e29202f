// One 512-byte node of a FoxPro compact index tree (TCdxNode): its
// attributes, key count and sibling offsets; an interior node's entries (the
// full key, then record number and child node offset, both big-endian); a
// leaf's compact entries (record number, duplicate count and trailing count
// packed as bit fields from byte 24, low to high) whose key bytes, only those
// that differ from the previous key and without trailing blanks, are packed
// backward from the node's end. Every count and field is checked against the
// node before it is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varkelo {

inline constexpr std::size_t kCdxNodeSize = 512;
// A sibling or list offset that names no node.
inline constexpr std::uint32_t kCdxNoNode = 0xFFFFFFFF;

// One key of a tree: its bytes, and the record number stored with it (in the
// directory tag, the file offset of a tag's header).
struct TCdxKey {
  std::string Key;
  std::uint32_t RecNo = 0;
  bool operator==(const TCdxKey&) const = default;
};

class TCdxNode {
 public:
  explicit TCdxNode(std::span<const std::uint8_t, kCdxNodeSize> bytes);

  bool IsLeaf() const;
  int KeyCount() const;
  std::uint32_t LeftSibling() const;
  std::uint32_t RightSibling() const;
  // The child node offset of an interior node's entry; empty when the entry
  // does not lie inside the node.
  std::optional<std::uint32_t> Child(int entry, int keyLength) const;
  // Every key of a leaf, in stored order, its trailing bytes restored as
  // `pad`; empty when the leaf's fields, its entries or its key bytes do not
  // fit the node or the key length.
  std::optional<std::vector<TCdxKey>> LeafKeys(int keyLength, char pad = ' ') const;

 private:
  std::array<std::uint8_t, kCdxNodeSize> FBytes;
};

}  // namespace varkelo
