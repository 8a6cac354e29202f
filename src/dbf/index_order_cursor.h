// TIndexOrderCursor: a table's records in the key order of one tag. Its
// position is an entry of the tag's tree (a key with its record number), or
// before the first entry, or after the last. Physical and sequential record
// numbers are both the record's own number, so a bookmark, or the dataset
// coming back to the record it fetched, finds the entry again by the
// record's present key. When the tree changed since the cursor read its
// path (an edit through the same table), the walk goes on from the record's
// present key: an edited record is found where its new key put it, and a
// record that left the tag is followed by the entry after its old key.
#pragma once

#include <cstdint>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/index/index_tree_cursor.h"
#include "dbf/index/tag_upkeep.h"

namespace varkelo {

class TIndexOrderCursor : public TVirtualCursor {
 public:
  TIndexOrderCursor(TPagedFile& file, TTagUpkeep& tag);

  std::int32_t GetPhysicalRecNo() const override;
  std::int32_t GetSequentialRecNo() const override { return GetPhysicalRecNo(); }
  // Every record slot of the file, as in physical order.
  std::int32_t GetSequentialRecordCount() override { return File().RecordCount(); }
  // Onto the record's entry; before the first entry when the tag does not
  // hold the record.
  void SetPhysicalRecNo(std::int32_t recNo) override;
  void SetSequentialRecNo(std::int32_t recNo) override { SetPhysicalRecNo(recNo); }
  bool Next() override;
  bool Prev() override;
  void First() override { FWhere = wBefore; }
  void Last() override { FWhere = wAfter; }

 private:
  enum TWhere { wBefore, wOn, wAfter };
  // Where the walk stands after bringing it up to date with the tree.
  enum TResumed { rsOnEntry, rsOnFollowing, rsNoFollowing };

  TResumed Resume();
  // The record's entry as its present image gives it; false when the tag
  // does not hold the record.
  bool EntryOfRecord(std::int32_t recNo, TIndexEntry& entry);
  void Took();

  TTagUpkeep& FTag;
  TIndexTreeCursor FWalk;
  TWhere FWhere = wBefore;
  TIndexEntry FEntry;
  std::uint64_t FChangesSeen = 0;
  std::vector<std::uint8_t> FRecord;
};

}  // namespace varkelo
