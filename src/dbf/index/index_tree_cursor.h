// Walking one tag's tree in key order (TIndexTreeCursor): first, last, next,
// prior and seeking an entry, over the leaves as the tree's pages link them.
// A walk in one direction that comes back to a leaf it has passed raises
// EIndexDamaged, so a damaged file cannot make it go round for ever.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "dbf/index/index_tree.h"

namespace varkelo {

class TIndexTreeCursor {
 public:
  explicit TIndexTreeCursor(TIndexTree& tree) : FTree(tree) {}

  // False when the tree holds no entry.
  bool First();
  bool Last();
  // False at the end (the cursor stays on the last entry it had).
  bool Next();
  bool Prior();
  // Onto that entry; false (and no position) when it is not in the tree.
  bool Seek(const TIndexEntry& entry);
  // Onto the first entry that does not sort before `entry` (in the tree's
  // order, record numbers telling equal keys apart); false when there is none.
  bool SeekFrom(const TIndexEntry& entry);
  bool Valid() const { return !FPath.empty(); }
  // Only while Valid().
  const TIndexEntry& Current() const;

 private:
  // Past empty leaves in the direction of the walk; false at the end.
  bool Settle(bool forward);
  bool Step(bool forward);
  void Entered(bool forward);

  TIndexTree& FTree;
  TIndexTree::TPath FPath;
  std::unordered_set<std::uint32_t> FPassed;
  int FDirection = 0;
};

}  // namespace varkelo
