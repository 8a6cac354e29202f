// TRecordBlockCache: records of a table served from blocks of its file kept
// in memory, up to a bound, for a tool that walks a whole table once in an
// index's order. The records then come from all over the file: each block is
// read once while it stays, rather than each record by a read of its own.
// Like read-ahead, it does not see changes other programs make meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "dbf/core/paged_file.h"

namespace varkelo {

class TRecordBlockCache {
 public:
  // At most `bytes` of the file kept.
  TRecordBlockCache(TPagedFile& file, std::size_t bytes);

  // As TPagedFile::ReadWholeRecord.
  bool ReadWholeRecord(std::int32_t recNo, std::uint8_t* destination);
  // Forgets every block (after a write through the table).
  void Clear();

 private:
  const std::vector<std::uint8_t>& Block(std::int64_t index);

  TPagedFile& FFile;
  std::size_t FMaxBlocks;
  std::unordered_map<std::int64_t, std::vector<std::uint8_t>> FBlocks;
  // In the order they were read: the first goes when the bound is reached.
  std::deque<std::int64_t> FOrder;
};

}  // namespace varkelo
