// Walking a source table for the verification.
#include "transfer/migration/local_checksum.h"

#include <limits>
#include <numeric>

#include "transfer/migration/record_hash.h"

namespace varkelo {

namespace {

constexpr std::int64_t kStopEvery = 4096;

// The records flagged deleted shown for a walk that sent them, as they were after it.
class TDeletedShown {
 public:
  TDeletedShown(TDbfTable& table, bool shown) : FTable(table), FBefore(table.ShowDeleted()) {
    if (shown != FBefore) FTable.SetShowDeleted(shown);
  }
  ~TDeletedShown() {
    if (FTable.ShowDeleted() != FBefore) FTable.SetShowDeleted(FBefore);
  }
  TDeletedShown(const TDeletedShown&) = delete;
  TDeletedShown& operator=(const TDeletedShown&) = delete;

 private:
  TDbfTable& FTable;
  const bool FBefore;
};

}  // namespace

std::uint64_t TLocalChecksum::Total() const {
  return std::accumulate(BlockSums.begin(), BlockSums.end(), std::uint64_t{0});
}

TLocalTable::TLocalTable(TDbfTable& table, bool typed, bool includeDeleted)
    : FTable(table), FTyped(typed), FIncludeDeleted(includeDeleted) {}

void TLocalTable::Walk(std::int64_t first, std::int64_t last,
                       const std::function<bool(std::int64_t)>& visit) {
  const TDeletedShown shown(FTable, FIncludeDeleted);
  FTable.DisableControls();
  try {
    std::int64_t position = 0;
    for (FTable.First(); !FTable.Eof() && position < last; FTable.Next())
      if (++position >= first && !visit(position)) break;
  } catch (...) {
    FTable.EnableControls();
    throw;
  }
  FTable.EnableControls();
}

TLocalChecksum TLocalTable::Checksum(std::int64_t blockRows, const std::function<bool()>& stop) {
  TRecordHasher hasher(FTable, FTyped, FIncludeDeleted);
  TLocalChecksum checksum;
  Walk(1, std::numeric_limits<std::int64_t>::max(), [&](std::int64_t position) {
    if (position % kStopEvery == 0 && stop && stop()) return false;
    checksum.Records = position;
    const auto block = static_cast<std::size_t>((position - 1) / blockRows);
    if (block == checksum.BlockSums.size()) checksum.BlockSums.push_back(0);
    checksum.BlockSums[block] += HashNumber(hasher.RowDigest(position));
    return true;
  });
  return checksum;
}

std::vector<TLocalRow> TLocalTable::Rows(std::int64_t first, std::int64_t last) {
  TRecordHasher hasher(FTable, FTyped, FIncludeDeleted);
  std::vector<TLocalRow> rows;
  Walk(first, last, [&](std::int64_t position) {
    rows.push_back({HashHex(hasher.RowDigest(position)), FTable.RecNo()});
    return true;
  });
  return rows;
}

std::optional<std::vector<std::string>> TLocalTable::ColumnHashes(std::int64_t position) {
  TRecordHasher hasher(FTable, FTyped, FIncludeDeleted);
  std::optional<std::vector<std::string>> hashes;
  Walk(position, position, [&](std::int64_t) {
    hashes = hasher.ColumnHashes();
    return true;
  });
  return hashes;
}

}  // namespace varkelo
