/*
 * Walks the trees of one compact index file for reading, checking every offset first. Each tag
 * header and node is read through ReadPages. It checks alignment and bounds against the file size
 * taken at construction. It also records every 512-byte page in FPagesRead, so a page met twice
 * during one reader's life raises ECdxDamaged. LeftmostLeaf descends from a tag's root along the
 * first child, and AllKeys then follows right-sibling links gathering each leaf's keys. Since the
 * page set is never cleared, calling FirstLeaf and then AllKeys for one tag on the same reader
 * throws; each full pass needs its own reader.
 */
#include "dbf/index/cdx_tree.h"

#include <algorithm>
#include <span>

#include "dbf/core/paged_file.h"

namespace varkelo {

namespace {

constexpr std::uint32_t kPageSize = 512;
// A tree whose nodes hold at least two keys each needs at most 32 levels for
// every record number there is; a deeper chain is damaged.
constexpr int kMaxDepth = 32;

constexpr char kOutsideFile[] = "a node or tag header outside the file or off a 512-byte page";
constexpr char kReadTwice[] =
    "a node or tag header read twice (a loop, or a header pointing into another tree)";
constexpr char kNotCompact[] = "a tag header that is not one of a compact index";
constexpr char kTooDeep[] = "a tree deeper than any real index";
constexpr char kInteriorKeys[] = "an interior node whose key count does not fit the node";
constexpr char kLeafEntries[] = "a leaf whose entries or keys do not fit the node";
constexpr char kSiblingNotLeaf[] = "a leaf whose right sibling is not a leaf";

}  // namespace

TCdxTreeReader::TCdxTreeReader(TPagedFile& file)
    : FFile(file), FFileSize(std::max<std::int64_t>(file.FileSize(), 0)) {}

std::vector<std::uint8_t> TCdxTreeReader::ReadPages(std::uint32_t offset, std::size_t size) {
  // A 1,024-byte tag header at 512 in a 1,500-byte file is refused, since 512 + 1024 > 1500.
  if (offset % kPageSize != 0 || std::int64_t{offset} + std::int64_t(size) > FFileSize)
    throw ECdxDamaged(kOutsideFile);
  // A tag header marks both its pages: one at 1024 marks pages 2 and 3. A node offset pointing
  // into a header's second half is caught too.
  for (std::uint32_t page = offset / kPageSize; page < (offset + size) / kPageSize; ++page)
    if (!FPagesRead.insert(page).second) throw ECdxDamaged(kReadTwice);
  std::vector<std::uint8_t> bytes(size);
  const std::size_t got = FFile.ReadBlock(bytes.data(), size, offset);
  // Bytes the read did not fill are zeroed, so the node or header is parsed from defined bytes.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), std::uint8_t{0});
  return bytes;
}

TCdxTagHeader TCdxTreeReader::TagHeader(std::uint32_t offset) {
  const std::vector<std::uint8_t> bytes = ReadPages(offset, kCdxTagHeaderSize);
  const std::optional<TCdxTagHeader> header =
      ReadCdxTagHeader(std::span<const std::uint8_t, kCdxTagHeaderSize>(bytes));
  if (!header) throw ECdxDamaged(kNotCompact);
  return *header;
}

TCdxNode TCdxTreeReader::ReadNode(std::uint32_t offset) {
  const std::vector<std::uint8_t> bytes = ReadPages(offset, kCdxNodeSize);
  return TCdxNode(std::span<const std::uint8_t, kCdxNodeSize>(bytes));
}

TCdxNode TCdxTreeReader::LeftmostLeaf(const TCdxTagHeader& tag) {
  TCdxNode node = ReadNode(tag.Root);
  for (int depth = 0; !node.IsLeaf(); ++depth) {
    if (depth >= kMaxDepth) throw ECdxDamaged(kTooDeep);
    // The last key must carry a child block, which shows the key count fits the node before the
    // first child is followed.
    if (node.KeyCount() < 1 || !node.Child(node.KeyCount() - 1, tag.KeyLength))
      throw ECdxDamaged(kInteriorKeys);
    node = ReadNode(*node.Child(0, tag.KeyLength));
  }
  return node;
}

std::vector<TCdxKey> TCdxTreeReader::KeysOf(const TCdxNode& leaf, const TCdxTagHeader& tag) const {
  std::optional<std::vector<TCdxKey>> keys = leaf.LeafKeys(tag.KeyLength);
  if (!keys) throw ECdxDamaged(kLeafEntries);
  return std::move(*keys);
}

std::vector<TCdxKey> TCdxTreeReader::FirstLeaf(const TCdxTagHeader& tag) {
  return KeysOf(LeftmostLeaf(tag), tag);
}

std::vector<TCdxKey> TCdxTreeReader::AllKeys(const TCdxTagHeader& tag) {
  TCdxNode leaf = LeftmostLeaf(tag);
  std::vector<TCdxKey> keys = KeysOf(leaf, tag);
  // The chain ends at kCdxNoNode. A loop back to an earlier leaf is stopped by ReadPages, which
  // reads each page only once.
  while (leaf.RightSibling() != kCdxNoNode) {
    leaf = ReadNode(leaf.RightSibling());
    if (!leaf.IsLeaf()) throw ECdxDamaged(kSiblingNotLeaf);
    std::vector<TCdxKey> more = KeysOf(leaf, tag);
    keys.insert(keys.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
  }
  return keys;
}

}  // namespace varkelo
