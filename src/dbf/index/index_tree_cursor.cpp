/*
 * Keeps the position as a full root-to-leaf path from the tree and moves it with the tree's path
 * walks. FPassed collects the leaf pages entered in the current direction so that a loop is
 * caught.
 */
#include "dbf/index/index_tree_cursor.h"

namespace varkelo {

namespace {

constexpr char kLeafLoop[] = "Index pages loop: a walk came back to a page it had passed.";

}  // namespace

const TIndexEntry& TIndexTreeCursor::Current() const {
  const TIndexTree::TStep& leaf = FPath.back();
  return leaf.Node.Entries[leaf.Index];
}

void TIndexTreeCursor::Entered(bool forward) {
  const int direction = forward ? 1 : -1;
  // Turning round legitimately revisits leaves, so the record starts afresh.
  if (direction != FDirection) {
    FPassed.clear();
    FDirection = direction;
  }
  if (!FPassed.insert(FPath.back().Node.Page).second) throw EIndexDamaged(kLeafLoop);
}

bool TIndexTreeCursor::Settle(bool forward) {
  while (FPath.back().Node.Entries.empty()) {
    if (!FTree.StepLeaf(FPath, forward)) {
      FPath.clear();
      return false;
    }
    Entered(forward);
  }
  // A backward walk starts at the leaf's last entry.
  if (!forward) FPath.back().Index = FPath.back().Node.Entries.size() - 1;
  return true;
}

bool TIndexTreeCursor::First() {
  FPath.clear();
  // Direction 0 makes the next Entered clear pages recorded by an earlier walk.
  FDirection = 0;
  if (FTree.Empty()) return false;
  FTree.DescendEdge(FPath, FTree.RootPage(), false);
  Entered(true);
  return Settle(true);
}

bool TIndexTreeCursor::Last() {
  FPath.clear();
  FDirection = 0;
  if (FTree.Empty()) return false;
  FTree.DescendEdge(FPath, FTree.RootPage(), true);
  Entered(false);
  return Settle(false);
}

bool TIndexTreeCursor::Step(bool forward) {
  if (FPath.empty()) return false;
  TIndexTree::TStep& leaf = FPath.back();
  if (forward ? leaf.Index + 1 < leaf.Node.Entries.size() : leaf.Index > 0) {
    leaf.Index = forward ? leaf.Index + 1 : leaf.Index - 1;
    return true;
  }
  // Kept so the cursor stays on its entry when no later (or earlier) non-empty leaf exists.
  TIndexTree::TPath kept = FPath;
  for (;;) {
    if (!FTree.StepLeaf(FPath, forward)) {
      FPath = std::move(kept);
      return false;
    }
    Entered(forward);
    if (!FPath.back().Node.Entries.empty()) break;
  }
  if (!forward) FPath.back().Index = FPath.back().Node.Entries.size() - 1;
  return true;
}

bool TIndexTreeCursor::Next() {
  return Step(true);
}

bool TIndexTreeCursor::Prior() {
  return Step(false);
}

bool TIndexTreeCursor::Seek(const TIndexEntry& entry) {
  FPath.clear();
  FDirection = 0;
  if (FTree.Empty()) return false;
  TIndexTree::TPath path = FTree.Descend(entry.Key, false);
  // No passed page is recorded here; because the direction is 0, the next step's Entered starts a
  // fresh record.
  if (!FTree.FindOnPath(path, entry)) return false;
  FPath = std::move(path);
  return true;
}

bool TIndexTreeCursor::SeekFrom(const TIndexEntry& entry) {
  FPath.clear();
  FDirection = 0;
  if (FTree.Empty()) return false;
  FPath = FTree.Descend(entry.Key, false);
  Entered(true);
  if (!Settle(true)) return false;
  // Descend lands on the first leaf that can hold the key, so smaller keys, and entries of that
  // key with lower record numbers, are stepped over.
  while (FTree.Order().Entries(Current(), entry) < 0)
    if (!Step(true)) {
      FPath.clear();
      return false;
    }
  return true;
}

}  // namespace varkelo
