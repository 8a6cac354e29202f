/*
 * Implements TIndexOrderCursor over a TIndexTreeCursor. Took records the entry the walk stands on
 * and the tree's change count. Next and Prev first call Resume, which finds the place again by the
 * record's present key when the tree has changed, and only then step.
 */
#include "dbf/index_order_cursor.h"

namespace varkelo {

TIndexOrderCursor::TIndexOrderCursor(TPagedFile& file, TTagUpkeep& tag)
    : TVirtualCursor(file),
      FTag(tag),
      FWalk(tag.Tree()),
      FRecord(static_cast<std::size_t>(file.RecordSize())) {}

std::int32_t TIndexOrderCursor::GetPhysicalRecNo() const {
  return FWhere == wOn ? static_cast<std::int32_t>(FEntry.RecNo) : 0;
}

void TIndexOrderCursor::Took() {
  FEntry = FWalk.Current();
  FWhere = wOn;
  FChangesSeen = FTag.Tree().Changes();
}

bool TIndexOrderCursor::EntryOfRecord(std::int32_t recNo, TIndexEntry& entry) {
  // Fails for record numbers below 1 and for records that cannot be read whole.
  if (recNo <= 0 || !File().ReadWholeRecord(recNo, FRecord.data())) return false;
  const std::optional<std::string> key = FTag.KeyOf(FRecord);
  if (!key) return false;
  entry = {*key, static_cast<std::uint32_t>(recNo), 0};
  return true;
}

void TIndexOrderCursor::SetPhysicalRecNo(std::int32_t recNo) {
  // The cursor is already on this record and the tree is unchanged, so no seek is needed.
  if (FWhere == wOn && FEntry.RecNo == static_cast<std::uint32_t>(recNo) &&
      FChangesSeen == FTag.Tree().Changes() && FWalk.Valid())
    return;
  TIndexEntry entry;
  if (EntryOfRecord(recNo, entry) && FWalk.Seek(entry))
    Took();
  else
    FWhere = wBefore;
}

TIndexOrderCursor::TResumed TIndexOrderCursor::Resume() {
  if (FChangesSeen == FTag.Tree().Changes() && FWalk.Valid()) return rsOnEntry;
  FChangesSeen = FTag.Tree().Changes();
  TIndexEntry present;
  // A record still in the tag is found by its present key, which may differ from the key the
  // cursor last saw.
  if (EntryOfRecord(static_cast<std::int32_t>(FEntry.RecNo), present) && FWalk.Seek(present)) {
    FEntry = FWalk.Current();
    return rsOnEntry;
  }
  // Otherwise, the walk lands on the first entry after the old one, or reports that there is none.
  return FWalk.SeekFrom(FEntry) ? rsOnFollowing : rsNoFollowing;
}

bool TIndexOrderCursor::Next() {
  bool moved = false;
  switch (FWhere) {
    case wAfter:
      return false;
    case wBefore:
      moved = FWalk.First();
      break;
    case wOn:
      switch (Resume()) {
        case rsOnEntry:
          moved = FWalk.Next();
          break;
        case rsOnFollowing:
          // The walk already stands on the following entry.
          moved = true;
          break;
        case rsNoFollowing:
          break;
      }
      break;
  }
  if (!moved) {
    FWhere = wAfter;
    return false;
  }
  Took();
  return true;
}

bool TIndexOrderCursor::Prev() {
  bool moved = false;
  switch (FWhere) {
    case wBefore:
      return false;
    case wAfter:
      moved = FWalk.Last();
      break;
    case wOn:
      switch (Resume()) {
        case rsOnEntry:
        case rsOnFollowing:
          moved = FWalk.Prior();
          break;
        case rsNoFollowing:
          // No entry follows the old one, so the entry before it is the last one.
          moved = FWalk.Last();
          break;
      }
      break;
  }
  if (!moved) {
    FWhere = wBefore;
    return false;
  }
  Took();
  return true;
}

}  // namespace varkelo
