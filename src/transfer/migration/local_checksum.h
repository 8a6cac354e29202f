// The verification's local side: the table file's records walked in record
// order (deleted records too when they were sent), each hashed as the server
// hashes the row it became (record_hash.h), the hashes summed in blocks of
// positions as the server sums them; and, to find where a table differs,
// the hashes of a range of positions and the column hashes at one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"

namespace varkelo {

struct TLocalChecksum {
  // Records hashed: positions 1..Records.
  std::int64_t Records = 0;
  // Block b sums positions b * blockRows + 1 .. (b + 1) * blockRows, modulo 2^64.
  std::vector<std::uint64_t> BlockSums;

  std::uint64_t Total() const;
};

struct TLocalRow {
  std::string Hash;
  // The record's number in the file.
  std::int64_t RecNo = 0;
};

class TLocalTable {
 public:
  // The table open; it is walked from its first record by each call.
  TLocalTable(TDbfTable& table, bool typed, bool includeDeleted);

  // `stop`, asked every few thousand records, ends the walk early (the
  // result is then partial).
  TLocalChecksum Checksum(std::int64_t blockRows, const std::function<bool()>& stop = {});
  // Positions first..last, fewer where the table ends first.
  std::vector<TLocalRow> Rows(std::int64_t first, std::int64_t last);
  // The column hashes at a position; none past the last record.
  std::optional<std::vector<std::string>> ColumnHashes(std::int64_t position);

 private:
  // Walks positions 1..last, calling `visit` from `first` on until it says
  // false.
  void Walk(std::int64_t first, std::int64_t last, const std::function<bool(std::int64_t)>& visit);

  TDbfTable& FTable;
  const bool FTyped;
  const bool FIncludeDeleted;
};

}  // namespace varkelo
