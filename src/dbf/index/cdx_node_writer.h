// Writing one 512-byte node of a FoxPro compact index tree: an interior node
// (full keys, each with its record number and child node offset, both
// big-endian) or a compact leaf (record number, duplicate count and trailing
// count packed as bit fields from byte 24, low to high, with the widths and
// masks the node's own header states; each key's bytes without those shared
// with the previous key and without its trailing pad, packed backward from
// the node's end). The widths are chosen per node: the counts wide enough
// for the key length, the record number for the node's highest one, in as
// few whole bytes as hold all three.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "dbf/index/cdx_node.h"

namespace varkelo {

struct TCdxNodeContents {
  bool Leaf = true;
  bool Root = false;
  std::uint32_t Left = kCdxNoNode;
  std::uint32_t Right = kCdxNoNode;
  // Leaf: keys with record numbers. Interior: keys with the record number
  // of the highest entry below.
  std::vector<TCdxKey> Keys;
  // Interior only: the child node offset of each key.
  std::vector<std::uint32_t> Children;
};

using TCdxNodeBytes = std::array<std::uint8_t, kCdxNodeSize>;

// The node's bytes; empty when its keys do not fit one node. Leaf keys drop
// trailing `pad` bytes (blanks for character keys; binary keys pass no pad
// and keep every byte). Every key must be keyLength bytes long.
std::optional<TCdxNodeBytes> EncodeCdxNode(const TCdxNodeContents& node, int keyLength,
                                           std::optional<char> pad);

}  // namespace varkelo
