#include "dbf/index/cdx_page_layout.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"
#include "dbf/index/cdx_node.h"
#include "dbf/index/cdx_node_layout.h"
#include "dbf/index/cdx_node_writer.h"

namespace varkelo {

namespace {

constexpr char kLeafDamaged[] = "A compact index leaf whose entries or keys do not fit it.";
constexpr char kInteriorDamaged[] = "A compact index node whose key count does not fit it.";
constexpr char kNodeOverfull[] = "A compact index node was given more keys than fit it.";

std::uint32_t FromCdx(std::uint32_t sibling) {
  return sibling == kCdxNoNode ? kNoPage : sibling;
}

std::uint32_t ToCdx(std::uint32_t sibling) {
  return sibling == kNoPage ? kCdxNoNode : sibling;
}

TCdxNodeContents ContentsOf(const TIndexNode& node) {
  TCdxNodeContents contents;
  contents.Leaf = node.Leaf;
  contents.Root = node.IsRoot;
  contents.Left = ToCdx(node.Left);
  contents.Right = ToCdx(node.Right);
  for (const TIndexEntry& entry : node.Entries) {
    contents.Keys.push_back({entry.Key, entry.RecNo});
    if (!node.Leaf) contents.Children.push_back(entry.Child);
  }
  return contents;
}

}  // namespace

std::int32_t TCdxPageLayout::PageBytes() const {
  return static_cast<std::int32_t>(kCdxNodeSize);
}

TIndexNode TCdxPageLayout::Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const {
  const TCdxNode cdx(bytes.first<kCdxNodeSize>());
  TIndexNode node;
  node.Page = page;
  node.Leaf = cdx.IsLeaf();
  node.IsRoot = (LoadU16LE(&bytes[kCdxAttributesAt]) & kCdxRootAttribute) != 0;
  node.Left = FromCdx(cdx.LeftSibling());
  node.Right = FromCdx(cdx.RightSibling());
  if (node.Leaf) {
    const std::optional<std::vector<TCdxKey>> keys = cdx.LeafKeys(FKeyLength, FPad.value_or(' '));
    if (!keys) throw EIndexDamaged(kLeafDamaged);
    for (const TCdxKey& key : *keys) node.Entries.push_back({key.Key, key.RecNo, 0});
    return node;
  }
  const auto length = static_cast<std::size_t>(FKeyLength);
  const auto count = static_cast<std::size_t>(cdx.KeyCount());
  if (FKeyLength <= 0 || kCdxInteriorEntriesAt + count * (length + 8) > kCdxNodeSize)
    throw EIndexDamaged(kInteriorDamaged);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = &bytes[kCdxInteriorEntriesAt + i * (length + 8)];
    node.Entries.push_back({std::string(reinterpret_cast<const char*>(at), length),
                            LoadU32BE(at + length), LoadU32BE(at + length + 4)});
  }
  return node;
}

void TCdxPageLayout::Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const {
  const std::optional<TCdxNodeBytes> encoded = EncodeCdxNode(ContentsOf(node), FKeyLength, FPad);
  if (!encoded) throw EIndexDamaged(kNodeOverfull);
  std::copy(encoded->begin(), encoded->end(), bytes.begin());
}

bool TCdxPageLayout::Fits(const TIndexNode& node) const {
  return EncodeCdxNode(ContentsOf(node), FKeyLength, FPad).has_value();
}

}  // namespace varkelo
