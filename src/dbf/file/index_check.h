// Comparing an index file's tags with the keys computed from a table's
// records (CheckIndexFile), and writing them anew from the records
// (RebuildIndexFile), for tags the index file keeps (TTagUpkeep). A tag is
// right when a walk in key order meets every record that belongs in it with
// exactly its key (for a unique tag, the first record of each key value) and
// nothing else, keys in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/index/index_file.h"

namespace varkelo {

class TDbfFile;

// While it lives, the table's records are read in windows of a megabyte, for
// one pass over all of them (computing every record's key).
class TPassOverRecords {
 public:
  explicit TPassOverRecords(TDbfFile& table);
  ~TPassOverRecords();
  TPassOverRecords(const TPassOverRecords&) = delete;
  TPassOverRecords& operator=(const TPassOverRecords&) = delete;

 private:
  TDbfFile& FTable;
};

struct TIndexCheckResult {
  bool Right = true;
  std::string Tag;
  // The first record that differs (0 when the tag could not be walked).
  std::int32_t RecNo = 0;
  // What was found: the walk's error, or empty for a key that differs.
  std::string Problem;
};

// The entries a tag should hold, in the tag's order.
std::vector<TIndexEntry> ComputedEntries(TDbfFile& table, TTagUpkeep& upkeep, bool unique);
TIndexCheckResult CheckIndexFile(TDbfFile& table, TIndexFile& index);
// Every tag written anew from the records, bottom-up, in pages of its own
// before its root moves to them (TIndexTree::Replace); the old pages freed
// where they can still be walked. Under the index file's lock.
void RebuildIndexFile(TDbfFile& table, TIndexFile& index);

}  // namespace varkelo
