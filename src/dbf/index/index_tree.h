// One tag's B-tree (TIndexTree), the same for every index format: searching,
// inserting and removing keys, splitting a page that overflows (a new root
// when the root splits), dropping pages that empty (the root collapses onto
// its only child), bulk building from sorted keys bottom-up, and the path
// walks the cursor (TIndexTreeCursor) uses. Pages are decoded and encoded by
// the format's page layout (TIndexPageLayout) and read, written, taken and
// given back through its page store (TIndexPageStore); the key order is the
// tag's (TKeyOrder). Equal keys go by record number as far as the layout lets
// a search tell them apart.
//
// Write order, so that a crash leaves nothing worse than a stale key: a split
// writes the new page, then the parent that points at it, then the page that
// gave up its upper half (until then its keys are there twice); an emptied
// page is unlinked from its parent before it goes to the free list.
//
// Damaged pages (counts beyond a page, interior pages without entries, trees
// deeper than any real one) raise EIndexDamaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dbf/index/index_key_order.h"
#include "dbf/index/index_node.h"
#include "dbf/index/index_page_layout.h"
#include "dbf/index/index_page_store.h"

namespace varkelo {

class TIndexTree {
 public:
  struct TStep {
    TIndexNode Node;
    std::size_t Index = 0;
  };
  // From the root (front) to a leaf (back), with the entry taken at each level.
  using TPath = std::vector<TStep>;

  TIndexTree(const TIndexPageLayout& layout, TIndexPageStore& store, TKeyOrder order);

  const TKeyOrder& Order() const { return FOrder; }
  bool Empty() const { return !FStore.HasRoot(); }
  std::uint32_t RootPage() const { return FStore.Root(); }

  void Insert(const TIndexEntry& entry);
  // False when the entry is not in the tree.
  bool Remove(const TIndexEntry& entry);
  bool ContainsKey(std::string_view key) { return FindKey(key).has_value(); }
  // The first entry of that key; none when the tree holds the key nowhere.
  std::optional<TIndexEntry> FindKey(std::string_view key);
  // Fills a tree with entries already in the tree's order: leaves filled one
  // after the other, then each level above them, the root set last. Pages
  // the tree had are left as they are (see Replace).
  void Build(const std::vector<TIndexEntry>& sorted);
  // Every page of the tree, each once.
  std::vector<std::uint32_t> Pages();
  // A tree of the entries (in the tree's order) in place of this one: the
  // new pages are written first, then the root moves to them, then the old
  // pages a walk still reaches are freed; a crash before the root moved
  // leaves the old tree.
  void Replace(const std::vector<TIndexEntry>& sorted);
  // Leaves the tree without pages; those a walk still reaches are freed.
  void Clear();
  // Grows with every page this tree writes or gives up: a walk whose path
  // was read before a change reads it afresh.
  std::uint64_t Changes() const { return FChanges; }

  // --- Walking, for the cursor.
  // The path to the first entry whose key is not before `key` (the last leaf
  // that can hold `key` with `upper`); the leaf's index is left 0.
  TPath Descend(std::string_view key, bool upper);
  // Goes down from a page to its first or last leaf entry, adding the steps.
  void DescendEdge(TPath& path, std::uint32_t page, bool last);
  // To the neighbouring leaf; false (path unchanged) at either end.
  bool StepLeaf(TPath& path, bool forward);
  // Moves a path (as Descend gives it) to the entry itself; false when absent.
  bool FindOnPath(TPath& path, const TIndexEntry& entry);

 private:
  TIndexNode Load(std::uint32_t page, std::size_t depth);
  void Write(const TIndexNode& node);
  // Writes the node at that level, splitting it when it does not fit.
  void Store(TPath& path, std::size_t level);
  void Split(TPath& path, std::size_t level);
  // After entries left the node at that level.
  void AfterRemove(TPath& path, std::size_t level, bool highChanged);
  // Parents' keys for their children's highest entries, upward from a level.
  void UpdateBounds(TPath& path, std::size_t level);
  void Unlink(const TIndexNode& node);

  const TIndexPageLayout& FLayout;
  TIndexPageStore& FStore;
  TKeyOrder FOrder;
  std::vector<std::uint8_t> FBuffer;
  std::uint64_t FChanges = 0;
};

}  // namespace varkelo
