// Reading the trees of one FoxPro compound index file (TCdxTreeReader) with
// every offset checked before use: tag headers and nodes inside the file and
// on 512-byte pages, no page read twice (a loop between siblings or down a
// tree, a header pointing into a tree or into another header), no tree deeper
// than any real one, interior nodes whose keys fit them. A failed check
// raises ECdxDamaged saying what was found.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/exceptions.h"
#include "dbf/index/cdx_node.h"
#include "dbf/index/cdx_tag_header.h"

namespace varkelo {

class TPagedFile;

class ECdxDamaged : public Exception {
  using Exception::Exception;
};

class TCdxTreeReader {
 public:
  explicit TCdxTreeReader(TPagedFile& file);

  TCdxTagHeader TagHeader(std::uint32_t offset);
  // The keys of the tag's leftmost leaf.
  std::vector<TCdxKey> FirstLeaf(const TCdxTagHeader& tag);
  // Every key of the tag, leaf after leaf along the right siblings.
  std::vector<TCdxKey> AllKeys(const TCdxTagHeader& tag);

 private:
  // Reads `size` bytes at `offset` after checking that they lie on unread
  // pages inside the file.
  std::vector<std::uint8_t> ReadPages(std::uint32_t offset, std::size_t size);
  TCdxNode ReadNode(std::uint32_t offset);
  TCdxNode LeftmostLeaf(const TCdxTagHeader& tag);
  std::vector<TCdxKey> KeysOf(const TCdxNode& leaf, const TCdxTagHeader& tag) const;

  TPagedFile& FFile;
  std::int64_t FFileSize;
  std::unordered_set<std::uint32_t> FPagesRead;
};

}  // namespace varkelo
