// Which record each row of a data grid shows. A grid never walks its dataset
// through the public moves (they fire AfterScroll): rows are found with the
// framework's scan, which moves no cursor and fires no event.
//
// Two forms:
// - TScannedRows: every record's bookmark, found by one scan; for small
//   tables such as the connection list, whatever their bookmarks mean.
// - TDbfBlockRows: a DBF table's records by physical number, in blocks. A
//   block is read only when one of its rows is wanted; until then its rows are
//   taken to be all there. A block read that finds records flagged deleted
//   yields a pending removal, which the model publishes outside painting. So
//   a table of millions of records opens at once, a jump to its end reads one
//   block, and memory grows with the blocks holding deleted records only.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "data/dataset.h"

namespace varkelo {

class TDbfTable;

struct TRowRange {
  std::int64_t First = 0;
  std::int64_t Last = 0;
};

class TGridRows {
 public:
  virtual ~TGridRows() = default;
  virtual std::int64_t Count() const = 0;
  // The record of a row, reading the table when needed; none when the row
  // shows no record (yet).
  virtual std::optional<TBookmarkData> BookmarkAt(std::int64_t row) = 0;
  // The same without reading anything: for when the dataset must not be touched.
  virtual std::optional<TBookmarkData> KnownBookmarkAt(std::int64_t row) const = 0;
  virtual std::optional<std::int64_t> RowOf(const TBookmarkData& bookmark) const = 0;
  // Rows found not to exist, to be removed from the view one range at a time:
  // the next range, then CommitRemoval once the view was told.
  virtual std::optional<TRowRange> PendingRemoval() const { return std::nullopt; }
  virtual void CommitRemoval() {}
};

class TScannedRows : public TGridRows {
 public:
  explicit TScannedRows(TDataSet& dataSet);
  std::int64_t Count() const override { return std::ssize(FBookmarks); }
  std::optional<TBookmarkData> BookmarkAt(std::int64_t row) override {
    return KnownBookmarkAt(row);
  }
  std::optional<TBookmarkData> KnownBookmarkAt(std::int64_t row) const override;
  std::optional<std::int64_t> RowOf(const TBookmarkData& bookmark) const override;

 private:
  std::vector<TBookmarkData> FBookmarks;
};

class TDbfBlockRows : public TGridRows {
 public:
  static constexpr std::int32_t kBlockSize = 1024;

  // Reads every block at once when the table has at most `readAllUpTo` records.
  TDbfBlockRows(TDbfTable& table, std::int64_t readAllUpTo);
  std::int64_t Count() const override { return FPrefix.back(); }
  std::optional<TBookmarkData> BookmarkAt(std::int64_t row) override;
  std::optional<TBookmarkData> KnownBookmarkAt(std::int64_t row) const override;
  std::optional<std::int64_t> RowOf(const TBookmarkData& bookmark) const override;
  std::optional<TRowRange> PendingRemoval() const override;
  void CommitRemoval() override;

 private:
  struct TBlock {
    bool Read = false;
    // Read and its row count given to the view.
    bool Published = false;
    // Physical numbers of the records shown; empty while every record is.
    std::vector<std::int32_t> Shown;
    bool AllShown = true;
  };

  std::int64_t BlockOfRow(std::int64_t row) const;
  std::int32_t BlockCapacity(std::int64_t block) const;
  std::int64_t PublishedCount(std::int64_t block) const;
  std::int64_t ShownCount(std::int64_t block) const;
  void ReadBlock(std::int64_t block);
  std::optional<TBookmarkData> RecordAt(std::int64_t block, std::int64_t offset) const;
  void RebuildPrefix();

  TDbfTable& FTable;
  std::int32_t FRecordCount;
  std::vector<TBlock> FBlocks;
  // FPrefix[b]: rows before block b; FPrefix.back(): all rows.
  std::vector<std::int64_t> FPrefix;
  // Blocks read and found to hide records, in the order found, not yet published.
  std::deque<std::int64_t> FUnpublished;
};

}  // namespace varkelo
