// Row-to-record maps of the data grids.
#include "app/controls/grid_rows.h"

#include <algorithm>

#include "dbf/dbf_table.h"

namespace varkelo {

TScannedRows::TScannedRows(TDataSet& dataSet) {
  // A closed dataset gives zero rows. Otherwise one scan from no bookmark collects every record's
  // bookmark in scan order; returning true keeps the scan going.
  if (!dataSet.Active()) return;
  dataSet.ScanRecords(std::nullopt, [this](const TBookmarkData& bookmark) {
    FBookmarks.push_back(bookmark);
    return true;
  });
}

std::optional<TBookmarkData> TScannedRows::KnownBookmarkAt(std::int64_t row) const {
  if (row < 0 || row >= Count()) return std::nullopt;
  return FBookmarks[static_cast<std::size_t>(row)];
}

std::optional<std::int64_t> TScannedRows::RowOf(const TBookmarkData& bookmark) const {
  // A linear search, which suits the small tables this form is for.
  const auto found = std::find(FBookmarks.begin(), FBookmarks.end(), bookmark);
  if (found == FBookmarks.end()) return std::nullopt;
  return found - FBookmarks.begin();
}

TDbfBlockRows::TDbfBlockRows(TDbfTable& table, std::int64_t readAllUpTo)
    : FTable(table), FRecordCount(table.Active() ? std::max(table.RecordCount(), 0) : 0) {
  // Ceiling division: 2500 records give (2500 + 1023) / 1024 = 3 blocks.
  FBlocks.resize(static_cast<std::size_t>((FRecordCount + kBlockSize - 1) / kBlockSize));
  // Small tables are read in full now and published directly, so they never produce a pending
  // removal.
  if (FRecordCount <= readAllUpTo) {
    for (std::size_t block = 0; block < FBlocks.size(); ++block) {
      ReadBlock(static_cast<std::int64_t>(block));
      FBlocks[block].Published = true;
    }
    // ReadBlock queued each block that hides records, but here they are already published.
    FUnpublished.clear();
  }
  RebuildPrefix();
}

// Every block holds kBlockSize records except possibly the last: with 2500 records, block 2 holds
// 2500 - 2048 = 452.
std::int32_t TDbfBlockRows::BlockCapacity(std::int64_t block) const {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(kBlockSize, FRecordCount - block * kBlockSize));
}

std::int64_t TDbfBlockRows::ShownCount(std::int64_t block) const {
  const TBlock& entry = FBlocks[static_cast<std::size_t>(block)];
  return entry.AllShown ? BlockCapacity(block) : std::ssize(entry.Shown);
}

// Until published, a block counts at full capacity, so rows shift only after the view is told of
// the removal.
std::int64_t TDbfBlockRows::PublishedCount(std::int64_t block) const {
  return FBlocks[static_cast<std::size_t>(block)].Published ? ShownCount(block)
                                                            : BlockCapacity(block);
}

void TDbfBlockRows::RebuildPrefix() {
  // Published counts 1024, 1000 and 452 give a prefix of 0, 1024, 2024, 2476.
  FPrefix.assign(FBlocks.size() + 1, 0);
  for (std::size_t block = 0; block < FBlocks.size(); ++block)
    FPrefix[block + 1] = FPrefix[block] + PublishedCount(static_cast<std::int64_t>(block));
}

std::int64_t TDbfBlockRows::BlockOfRow(std::int64_t row) const {
  // The block is the last whose prefix is at most the row: with prefix 0, 1024, 2024, 2476, row
  // 1500 finds 2024 at index 2, so block 1. A block counting zero rows shares its prefix with the
  // next and is passed over.
  const auto after = std::upper_bound(FPrefix.begin(), FPrefix.end(), row);
  return (after - FPrefix.begin()) - 1;
}

void TDbfBlockRows::ReadBlock(std::int64_t block) {
  TBlock& entry = FBlocks[static_cast<std::size_t>(block)];
  // Each block is read at most once.
  if (entry.Read) return;
  // Records are numbered from 1, so block 1 covers records 1025 to 2048.
  const std::int64_t first = block * kBlockSize + 1;
  const std::int64_t last = first + BlockCapacity(block) - 1;
  std::vector<std::int32_t> shown;
  const TBookmark after =
      block == 0 ? TBookmark() : TDbfTable::BookmarkOfRecord(static_cast<std::int32_t>(first - 1));
  FTable.ScanRecords(after, [&](const TBookmarkData& bookmark) {
    const std::int32_t record = TDbfTable::RecordOfBookmark(bookmark);
    // The scan stops at the first record past the block; records within the block that the scan
    // does not yield are the hidden ones.
    if (record > last) return false;
    if (record >= first) shown.push_back(record);
    return true;
  });
  entry.Read = true;
  entry.AllShown = std::ssize(shown) == BlockCapacity(block);
  if (!entry.AllShown) entry.Shown = std::move(shown);
  // A block that shows every record changes no row: nothing to publish.
  if (entry.AllShown) {
    entry.Published = true;
  } else {
    // Queued for removal. The view keeps counting the block as full until CommitRemoval.
    FUnpublished.push_back(block);
  }
}

std::optional<TBookmarkData> TDbfBlockRows::RecordAt(std::int64_t block,
                                                     std::int64_t offset) const {
  const TBlock& entry = FBlocks[static_cast<std::size_t>(block)];
  // Unread or complete blocks map an offset straight to a record number: block 1, offset 5 is
  // record 1030.
  if (!entry.Read || entry.AllShown) {
    if (offset >= BlockCapacity(block)) return std::nullopt;
    return TDbfTable::BookmarkOfRecord(static_cast<std::int32_t>(block * kBlockSize + offset + 1));
  }
  if (offset >= std::ssize(entry.Shown)) return std::nullopt;
  return TDbfTable::BookmarkOfRecord(entry.Shown[static_cast<std::size_t>(offset)]);
}

std::optional<TBookmarkData> TDbfBlockRows::BookmarkAt(std::int64_t row) {
  if (row < 0 || row >= Count()) return std::nullopt;
  const std::int64_t block = BlockOfRow(row);
  ReadBlock(block);
  // Reading the block may queue a removal but leaves the prefix unchanged, so the offset computed
  // here stays valid.
  return RecordAt(block, row - FPrefix[static_cast<std::size_t>(block)]);
}

std::optional<TBookmarkData> TDbfBlockRows::KnownBookmarkAt(std::int64_t row) const {
  if (row < 0 || row >= Count()) return std::nullopt;
  const std::int64_t block = BlockOfRow(row);
  // An unread block gives none rather than being read.
  if (!FBlocks[static_cast<std::size_t>(block)].Read) return std::nullopt;
  return RecordAt(block, row - FPrefix[static_cast<std::size_t>(block)]);
}

std::optional<std::int64_t> TDbfBlockRows::RowOf(const TBookmarkData& bookmark) const {
  const std::int64_t record = TDbfTable::RecordOfBookmark(bookmark);
  // A record number outside 1 to FRecordCount has no row.
  if (record < 1 || record > FRecordCount) return std::nullopt;
  const std::int64_t block = (record - 1) / kBlockSize;
  const TBlock& entry = FBlocks[static_cast<std::size_t>(block)];
  const std::int64_t start = FPrefix[static_cast<std::size_t>(block)];
  // An unpublished block still fills its full capacity of rows, so a record maps to its position
  // by physical number even if it was found hidden.
  if (!entry.Published || entry.AllShown) return start + (record - 1) % kBlockSize;
  const auto found = std::lower_bound(entry.Shown.begin(), entry.Shown.end(), record);
  // A record missing from a published block's Shown list is hidden and has no row.
  if (found == entry.Shown.end() || *found != record) return std::nullopt;
  return start + (found - entry.Shown.begin());
}

std::optional<TRowRange> TDbfBlockRows::PendingRemoval() const {
  // Only the front block is offered; the others wait for CommitRemoval.
  if (FUnpublished.empty()) return std::nullopt;
  const std::int64_t block = FUnpublished.front();
  const std::int64_t start = FPrefix[static_cast<std::size_t>(block)];
  // The rows after the shown ones up to the block's capacity: a block starting at row 1024 that
  // shows 1000 of its 1024 records gives rows 2024 to 2047.
  return TRowRange{start + ShownCount(block), start + BlockCapacity(block) - 1};
}

void TDbfBlockRows::CommitRemoval() {
  if (FUnpublished.empty()) return;
  // Once the view has removed that range, the block is published and the prefix rebuilt, so later
  // rows move up.
  FBlocks[static_cast<std::size_t>(FUnpublished.front())].Published = true;
  FUnpublished.pop_front();
  RebuildPrefix();
}

}  // namespace varkelo
