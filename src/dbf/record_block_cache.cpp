/*
 * Serves whole records from 64 KiB blocks of the table's file, held in a map keyed by block index,
 * with a queue of the indices in the order they were read. ReadWholeRecord finds the record by the
 * file's page offset and copies it piece by piece, across block boundaries, from Block. Block
 * reads a block on a miss and drops the oldest one read when the bound is full. Clear must follow
 * any write so that stale blocks are not served.
 */
#include "dbf/record_block_cache.h"

#include <algorithm>
#include <cstring>

namespace varkelo {

namespace {

constexpr std::int64_t kBlockBytes = 64 * 1024;

}  // namespace

// At least one block is always kept: 1 MiB gives 16 blocks, and anything under 64 KiB gives 1.
TRecordBlockCache::TRecordBlockCache(TPagedFile& file, std::size_t bytes)
    : FFile(file), FMaxBlocks(std::max<std::size_t>(bytes / kBlockBytes, 1)) {}

const std::vector<std::uint8_t>& TRecordBlockCache::Block(std::int64_t index) {
  if (const auto found = FBlocks.find(index); found != FBlocks.end()) return found->second;
  // Eviction goes by read order alone: a hit does not move its block back in the queue.
  if (FBlocks.size() >= FMaxBlocks) {
    FBlocks.erase(FOrder.front());
    FOrder.pop_front();
  }
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlockBytes));
  // The block is shrunk to the bytes actually read, so the last block of the file may be short.
  block.resize(FFile.ReadBlock(block.data(), block.size(), index * kBlockBytes));
  FOrder.push_back(index);
  return FBlocks.emplace(index, std::move(block)).first->second;
}

void TRecordBlockCache::Clear() {
  FBlocks.clear();
  FOrder.clear();
}

bool TRecordBlockCache::ReadWholeRecord(std::int32_t recNo, std::uint8_t* destination) {
  const auto size = static_cast<std::int64_t>(FFile.RecordSize());
  const std::int64_t start = FFile.CalcPageOffset(recNo);
  if (size <= 0 || start < 0) return false;
  for (std::int64_t at = start; at < start + size;) {
    const std::vector<std::uint8_t>& block = Block(at / kBlockBytes);
    const std::int64_t inBlock = at % kBlockBytes;
    const std::int64_t available = static_cast<std::int64_t>(block.size()) - inBlock;
    // The record runs past the end of the file, and destination may already hold its first part.
    if (available <= 0) return false;
    const std::int64_t count = std::min(available, start + size - at);
    std::memcpy(destination + (at - start), block.data() + inBlock,
                static_cast<std::size_t>(count));
    at += count;
  }
  return true;
}

}  // namespace varkelo
