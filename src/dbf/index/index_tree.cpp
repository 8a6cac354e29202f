/*
 * Every change walks a root-to-leaf path (TPath) of decoded copies, edits those copies and writes
 * back only the pages it alters; nothing is cached between calls, so each operation reads its
 * pages afresh from the store. Interior entries carry their child's highest key and record number:
 * inserts raise those bounds and removes repair them along the path. Overfull nodes split, and
 * emptied nodes leave their parent and go to the store's free list. Every page written bumps
 * FChanges so that cursors can tell when their paths are stale.
 */
#include "dbf/index/index_tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace varkelo {

namespace {

// A tree of pages holding two or more keys each needs at most 32 levels for
// every record number there is; a deeper one is damaged.
constexpr std::size_t kMaxDepth = 32;

// Raised for a walk deeper than kMaxDepth, and for a page that Pages() meets twice.
constexpr char kTooDeep[] = "Index pages loop or go deeper than any index.";
constexpr char kEmptyInterior[] = "Index page without entries above the leaves.";

// The entry the parent keeps for a node: its highest key and record number.
TIndexEntry HighOf(const TIndexNode& node) {
  TIndexEntry high = node.Entries.back();
  high.Child = node.Page;
  return high;
}

}  // namespace

TIndexTree::TIndexTree(const TIndexPageLayout& layout, TIndexPageStore& store, TKeyOrder order)
    : FLayout(layout),
      FStore(store),
      FOrder(order),
      FBuffer(static_cast<std::size_t>(layout.PageBytes())) {}

TIndexNode TIndexTree::Load(std::uint32_t page, std::size_t depth) {
  // depth is the number of levels below the root; sibling loads pass 0 because they do not
  // descend.
  if (depth > kMaxDepth) throw EIndexDamaged(kTooDeep);
  FStore.ReadPage(page, FBuffer);
  TIndexNode node = FLayout.Decode(FBuffer, page);
  node.Page = page;
  // Descend and DescendEdge read an interior node's entries without checking for none, so such a
  // page is refused here.
  if (!node.Leaf && node.Entries.empty()) throw EIndexDamaged(kEmptyInterior);
  return node;
}

void TIndexTree::Write(const TIndexNode& node) {
  ++FChanges;
  // Zeroing matters for layouts that read meaning from unused bytes: the .mdx layout tells a leaf
  // by a 0 pointer after its last key.
  std::fill(FBuffer.begin(), FBuffer.end(), std::uint8_t{0});
  FLayout.Encode(node, FBuffer);
  FStore.WritePage(node.Page, FBuffer);
}

TIndexTree::TPath TIndexTree::Descend(std::string_view key, bool upper) {
  TPath path;
  std::uint32_t page = FStore.Root();
  for (;;) {
    TIndexNode node = Load(page, path.size());
    node.IsRoot = path.empty();
    if (node.Leaf) {
      path.push_back({std::move(node), 0});
      return path;
    }
    // The last entry is taken without a compare: an open last entry has no key, and a key above
    // every bound still has to go somewhere. Example: keys B, D and an open entry; "C" stops at D
    // and "E" falls to the open entry; with upper, "D" passes D's subtree too.
    const std::size_t last = node.Entries.size() - 1;
    std::size_t i = 0;
    for (; i < last; ++i) {
      const int c = FOrder.Keys(node.Entries[i].Key, key);
      if (upper ? c > 0 : c >= 0) break;
    }
    page = node.Entries[i].Child;
    path.push_back({std::move(node), i});
  }
}

void TIndexTree::DescendEdge(TPath& path, std::uint32_t page, bool last) {
  for (;;) {
    TIndexNode node = Load(page, path.size());
    node.IsRoot = path.empty();
    const std::size_t i = last && !node.Entries.empty() ? node.Entries.size() - 1 : 0;
    if (node.Leaf) {
      path.push_back({std::move(node), i});
      return;
    }
    page = node.Entries[i].Child;
    path.push_back({std::move(node), i});
  }
}

bool TIndexTree::StepLeaf(TPath& path, bool forward) {
  // Looks for the lowest ancestor that has a next (or previous) entry, then goes down the near
  // edge of that sibling subtree: its first leaf entry going forward, its last going back.
  for (std::size_t level = path.size() - 1; level > 0; --level) {
    TStep& parent = path[level - 1];
    const bool room = forward ? parent.Index + 1 < parent.Node.Entries.size() : parent.Index > 0;
    if (!room) continue;
    // Works on a copy so that a Load failure inside DescendEdge leaves the caller's path as it
    // was.
    TPath moved(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(level));
    TStep& step = moved.back();
    step.Index = forward ? step.Index + 1 : step.Index - 1;
    DescendEdge(moved, step.Node.Entries[step.Index].Child, !forward);
    path = std::move(moved);
    return true;
  }
  return false;
}

bool TIndexTree::FindOnPath(TPath& path, const TIndexEntry& entry) {
  for (;;) {
    TStep& leaf = path.back();
    const std::vector<TIndexEntry>& entries = leaf.Node.Entries;
    std::size_t i = 0;
    while (i < entries.size() && FOrder.Keys(entries[i].Key, entry.Key) < 0) ++i;
    for (; i < entries.size(); ++i) {
      if (FOrder.Keys(entries[i].Key, entry.Key) != 0) return false;
      if (entries[i].RecNo == entry.RecNo) {
        leaf.Index = i;
        return true;
      }
    }
    // Equal keys can run on into the next leaf, so the search carries on there from its first
    // entry; it ends at a greater key or at the tree's end.
    if (!StepLeaf(path, true)) return false;
  }
}

std::optional<TIndexEntry> TIndexTree::FindKey(std::string_view key) {
  if (Empty()) return std::nullopt;
  TPath path = Descend(key, false);
  for (;;) {
    const std::vector<TIndexEntry>& entries = path.back().Node.Entries;
    for (const TIndexEntry& e : entries) {
      const int c = FOrder.Keys(e.Key, key);
      if (c == 0) return e;
      if (c > 0) return std::nullopt;
    }
    // A leaf reached by the bounds may hold no key at or past `key`, so the next leaf is tried
    // until a key reaches or passes it.
    if (!StepLeaf(path, true)) return std::nullopt;
  }
}

void TIndexTree::Insert(const TIndexEntry& entry) {
  // The new root page is written before SetRoot, so the root never names a page that was not
  // written.
  if (Empty()) {
    TIndexNode root;
    root.Page = FStore.AllocatePage();
    root.IsRoot = true;
    root.Entries.push_back(entry);
    Write(root);
    FStore.SetRoot(root.Page);
    return;
  }
  // With upper the walk reaches the last leaf that can hold the key, and upper_bound places the
  // entry after every entry that does not sort after it.
  TPath path = Descend(entry.Key, true);
  std::vector<TIndexEntry>& entries = path.back().Node.Entries;
  const auto at = std::upper_bound(
      entries.begin(), entries.end(), entry,
      [&](const TIndexEntry& a, const TIndexEntry& b) { return FOrder.Entries(a, b) < 0; });
  path.back().Index = static_cast<std::size_t>(at - entries.begin());
  entries.insert(at, entry);
  // A new highest key raises the parents' bounds before the page is written.
  if (path.back().Index + 1 == entries.size()) UpdateBounds(path, path.size() - 1);
  // Store may split the leaf, and splits can climb to the root; each step's Index tells a split
  // where its parent entry sits.
  Store(path, path.size() - 1);
}

void TIndexTree::Store(TPath& path, std::size_t level) {
  if (FLayout.Fits(path[level].Node))
    Write(path[level].Node);
  else
    Split(path, level);
}

void TIndexTree::Split(TPath& path, std::size_t level) {
  TIndexNode& node = path[level].Node;
  // Example: five entries keep two here and move three to the new page. The upper half carries any
  // open last key, so this half's new last key becomes a real bound.
  const auto half = static_cast<std::ptrdiff_t>(node.Entries.size() / 2);
  TIndexNode right;
  right.Leaf = node.Leaf;
  right.LastKeyOpen = node.LastKeyOpen;
  right.Entries.assign(node.Entries.begin() + half, node.Entries.end());
  node.Entries.erase(node.Entries.begin() + half, node.Entries.end());
  node.LastKeyOpen = false;
  right.Page = FStore.AllocatePage();
  // The right page goes between this node and its old right neighbour, whose Left is rewritten to
  // point at it.
  if (FLayout.KeepsSiblings()) {
    right.Left = node.Page;
    right.Right = node.Right;
    node.Right = right.Page;
    if (right.Right != kNoPage) {
      TIndexNode next = Load(right.Right, 0);
      next.Left = right.Page;
      Write(next);
    }
  }
  Write(right);
  // The separator is this half's highest entry, pointing at this page; the parent's existing entry
  // keeps its bound, now the right half's highest, and is pointed at the right page instead.
  const TIndexEntry separator = HighOf(node);
  if (level == 0) {
    TIndexNode root;
    root.Page = FStore.AllocatePage();
    root.Leaf = false;
    root.IsRoot = true;
    root.LastKeyOpen = right.LastKeyOpen;
    root.Entries.push_back(separator);
    // An open right half gets a keyless entry as the root's last.
    TIndexEntry rightEntry = right.LastKeyOpen ? TIndexEntry{} : HighOf(right);
    rightEntry.Child = right.Page;
    root.Entries.push_back(rightEntry);
    node.IsRoot = false;
    Write(root);
    FStore.SetRoot(root.Page);
  } else {
    TStep& parent = path[level - 1];
    parent.Node.Entries[parent.Index].Child = right.Page;
    parent.Node.Entries.insert(
        parent.Node.Entries.begin() + static_cast<std::ptrdiff_t>(parent.Index), separator);
    // The parent gained an entry and may itself need to split.
    Store(path, level - 1);
  }
  // Written last: until then the old page still holds both halves, so a crash leaves keys twice
  // rather than lost.
  Write(node);
}

bool TIndexTree::Remove(const TIndexEntry& entry) {
  if (Empty()) return false;
  // Descend without upper leads to the first leaf that can hold the key; FindOnPath then walks
  // equal keys to the matching record number.
  TPath path = Descend(entry.Key, false);
  if (!FindOnPath(path, entry)) return false;
  TStep& leaf = path.back();
  // Removing a leaf's last entry lowers its highest key, and its parent's bound must follow.
  const bool highChanged = leaf.Index + 1 == leaf.Node.Entries.size();
  leaf.Node.Entries.erase(leaf.Node.Entries.begin() + static_cast<std::ptrdiff_t>(leaf.Index));
  AfterRemove(path, path.size() - 1, highChanged);
  return true;
}

void TIndexTree::AfterRemove(TPath& path, std::size_t level, bool highChanged) {
  TIndexNode& node = path[level].Node;
  // An emptied page below the root is dropped. Its parent entry goes first, and the recursion
  // writes the parent; only then is the page unlinked from its siblings and freed.
  if (node.Entries.empty() && level > 0) {
    TStep& parent = path[level - 1];
    const bool parentHighChanged = parent.Index + 1 == parent.Node.Entries.size();
    parent.Node.Entries.erase(parent.Node.Entries.begin() +
                              static_cast<std::ptrdiff_t>(parent.Index));
    // If the parent lost its last entry, on open-key layouts its new last entry becomes the open
    // one and stands for everything up to the parent's own bound.
    if (parentHighChanged && !parent.Node.Entries.empty() && FLayout.OpenLastKey())
      parent.Node.LastKeyOpen = true;
    AfterRemove(path, level - 1, parentHighChanged);
    if (FLayout.KeepsSiblings()) Unlink(node);
    FStore.FreePage(node.Page);
    return;
  }
  // A root left with one child is replaced by that child, which is rewritten marked as root before
  // the old root page is freed.
  if (level == 0 && !node.Leaf && node.Entries.size() == 1) {
    TIndexNode child = Load(node.Entries.front().Child, 1);
    child.IsRoot = true;
    Write(child);
    FStore.SetRoot(child.Page);
    FStore.FreePage(node.Page);
    return;
  }
  // Only the root reaches this point empty; it becomes an empty leaf because Load refuses an
  // interior page without entries.
  if (node.Entries.empty()) node.Leaf = true;
  Write(node);
  if (highChanged && !node.Entries.empty()) UpdateBounds(path, level);
}

void TIndexTree::UpdateBounds(TPath& path, std::size_t level) {
  for (; level > 0; --level) {
    const TIndexNode& child = path[level].Node;
    TStep& parent = path[level - 1];
    const bool lastOfParent = parent.Index + 1 == parent.Node.Entries.size();
    // Stops where no stored key can change: the parent's open last entry, an empty child, or a
    // child whose own last entry is open.
    if ((lastOfParent && FLayout.OpenLastKey()) || child.Entries.empty() || child.LastKeyOpen)
      return;
    TIndexEntry& bound = parent.Node.Entries[parent.Index];
    const TIndexEntry& high = child.Entries.back();
    if (bound.Key == high.Key && bound.RecNo == high.RecNo) return;
    bound.Key = high.Key;
    bound.RecNo = high.RecNo;
    Write(parent.Node);
    // Only a change to the parent's last entry changes the parent's own highest key, so only then
    // does the walk go up.
    if (!lastOfParent) return;
  }
}

void TIndexTree::Unlink(const TIndexNode& node) {
  if (node.Left != kNoPage) {
    TIndexNode left = Load(node.Left, 0);
    left.Right = node.Right;
    Write(left);
  }
  if (node.Right != kNoPage) {
    TIndexNode right = Load(node.Right, 0);
    right.Left = node.Left;
    Write(right);
  }
}

void TIndexTree::Build(const std::vector<TIndexEntry>& sorted) {
  // No entries still gives the tree a root: an empty leaf.
  if (sorted.empty()) {
    TIndexNode root;
    root.Page = FStore.AllocatePage();
    root.IsRoot = true;
    Write(root);
    FStore.SetRoot(root.Page);
    return;
  }
  std::vector<TIndexEntry> level(sorted);
  bool leaves = true;
  for (;;) {
    std::vector<TIndexEntry> above;
    TIndexNode pending;
    bool havePending = false;
    TIndexNode node;
    node.Leaf = leaves;
    node.Page = FStore.AllocatePage();
    // finish holds each closed node back as pending until the next one is closed, so that its
    // Right link can name the next page. Each closed node's highest entry goes to `above`.
    auto finish = [&](TIndexNode& done, bool lastOfLevel) {
      if (havePending) {
        if (FLayout.KeepsSiblings()) {
          pending.Right = done.Page;
          done.Left = pending.Page;
        }
        Write(pending);
      }
      above.push_back(HighOf(done));
      pending = std::move(done);
      havePending = true;
      if (lastOfLevel) {
        // Only a level made of a single node holds the root.
        pending.IsRoot = above.size() == 1;
        pending.LastKeyOpen = !pending.Leaf && FLayout.OpenLastKey();
        Write(pending);
      }
    };
    for (const TIndexEntry& entry : level) {
      node.Entries.push_back(entry);
      // A single entry is kept even when it does not fit, so no node is ever left empty.
      if (FLayout.Fits(node) || node.Entries.size() == 1) continue;
      node.Entries.pop_back();
      // A full interior node's last entry becomes the open one on layouts that keep a bare last
      // pointer.
      node.LastKeyOpen = !node.Leaf && FLayout.OpenLastKey();
      TIndexNode next;
      next.Leaf = leaves;
      // Each node's page is taken when the node starts, so the node before it can link to that
      // page.
      next.Page = FStore.AllocatePage();
      next.Entries.push_back(entry);
      finish(node, false);
      node = std::move(next);
    }
    finish(node, true);
    // The root moves only after every page is written, so a crash before this point leaves the old
    // root in place.
    if (above.size() == 1) {
      FStore.SetRoot(above.front().Child);
      return;
    }
    // The highest entries of this level's nodes, each pointing at its page, become the entries of
    // the level above.
    level = std::move(above);
    leaves = false;
  }
}

void TIndexTree::Replace(const std::vector<TIndexEntry>& sorted) {
  std::vector<std::uint32_t> old;
  try {
    old = Pages();
  } catch (const EIndexDamaged&) {
    // A damaged tree's pages stay where they are, unused.
    old.clear();
  }
  Build(sorted);
  for (const std::uint32_t page : old) FStore.FreePage(page);
}

void TIndexTree::Clear() {
  std::vector<std::uint32_t> pages;
  try {
    pages = Pages();
  } catch (const EIndexDamaged&) {
    // A damaged tree's pages stay where they are, unused.
    pages.clear();
  }
  // Nothing is written here, so the count is raised by hand to mark cursors' paths as stale.
  ++FChanges;
  FStore.ClearRoot();
  for (const std::uint32_t page : pages) FStore.FreePage(page);
}

std::vector<std::uint32_t> TIndexTree::Pages() {
  std::vector<std::uint32_t> pages;
  if (Empty()) return pages;
  std::unordered_set<std::uint32_t> seen;
  // An explicit stack carries each page's depth, so Load's depth limit still applies.
  std::vector<std::pair<std::uint32_t, std::size_t>> pending{{FStore.Root(), 0}};
  while (!pending.empty()) {
    const auto [page, depth] = pending.back();
    pending.pop_back();
    // A page met twice means a loop, or a page shared by two parents; either way the tree is
    // damaged.
    if (!seen.insert(page).second) throw EIndexDamaged(kTooDeep);
    pages.push_back(page);
    const TIndexNode node = Load(page, depth);
    if (node.Leaf) continue;
    for (const TIndexEntry& entry : node.Entries) pending.emplace_back(entry.Child, depth + 1);
  }
  return pages;
}

}  // namespace varkelo
