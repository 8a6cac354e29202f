// What the index tree (TIndexTree) asks of a file format: a page-layout class
// turns one page's bytes into a TIndexNode and back, and says whether a node
// fits a page. It provides:
//   PageBytes()     bytes a page takes in the file;
//   Decode(bytes)   the node a page holds, raising EIndexDamaged for counts or
//                   sizes the page cannot hold; it tells leaves from interior
//                   pages and sets LastKeyOpen where the layout keeps a bare
//                   pointer after the last interior key;
//   Encode(node)    the page's bytes (record numbers, pointers, counts, sibling
//                   links and root/leaf marks as the layout stores them);
//   Fits(node)      whether the node's entries fit one page (a compact layout
//                   answers by the keys themselves; the tree splits nodes that
//                   do not fit, in halves by count);
//   OpenLastKey()   whether interior pages keep that bare last pointer;
//   KeepsSiblings() whether pages link their neighbours on the same level (the
//                   tree then keeps Left and Right current).
// Where pages lie, the root and the free pages are the page store's
// (TIndexPageStore); the order of keys is the tree's (TKeyOrder).
#pragma once

#include <cstdint>
#include <span>

#include "dbf/index/index_node.h"

namespace varkelo {

class TIndexPageLayout {
 public:
  virtual ~TIndexPageLayout() = default;

  virtual std::int32_t PageBytes() const = 0;
  virtual TIndexNode Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const = 0;
  virtual void Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const = 0;
  virtual bool Fits(const TIndexNode& node) const = 0;
  virtual bool OpenLastKey() const = 0;
  virtual bool KeepsSiblings() const { return false; }
};

}  // namespace varkelo
