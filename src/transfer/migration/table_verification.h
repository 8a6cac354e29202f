// The verification of one migrated table: the records the file holds (not
// deleted, unless they were sent) against the rows on the server, read back
// in key order (the key column holds each record's number) with the
// canonical texts of their values. Both sides stream in that order, side by
// side: a record and the row of its number are compared, a record without
// its row is missing and a row without its record extra; the first
// difference names its record and column, and each kind is counted. A sync
// mends each difference as the comparison meets it. The checksum is the MD5
// of the rows as read back, which is what the state table keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/source_table.h"
#include "sql/sql_connection.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/run/run_options.h"

namespace varkelo {

struct TDifference {
  // The position of the record among those sent, and its number in the file
  // (0 for a row without its record, whose key Record is then).
  std::int64_t Record = 0;
  std::int64_t RecNo = 0;
  // The first column that differs; empty when the row or the record is missing.
  std::string Column;
  // What differs, for the report.
  TMessage Text = miServerDataDiffers;
};

struct TVerification {
  std::int64_t Records = 0;
  std::int64_t Rows = 0;
  // The rows' checksum, 16 hexadecimal digits; and, for a sync, the
  // checksum the rows have once they hold the records.
  std::string Checksum;
  std::string FileChecksum;
  bool Matched = false;
  std::optional<TDifference> Difference;
  // Records without their row, rows without their record, rows that differ
  // from their record.
  std::int64_t Missing = 0;
  std::int64_t Extra = 0;
  std::int64_t Changed = 0;
  // The reading ended early on request.
  bool Stopped = false;

  std::int64_t Unchanged() const { return Records - Missing - Changed; }
};

// What a sync does with each difference as the comparison meets it. A row
// goes as the run sends it: a row of COPY text without its line feed, the
// key column (the record's number) last.
class TRowMending {
 public:
  virtual ~TRowMending() = default;
  virtual void Insert(std::string_view row) = 0;
  virtual void Update(std::string_view row) = 0;
  virtual void Delete(std::int64_t key) = 0;
};

// The statements that read the table back for its verification: the
// session's setting, then the COPY whose output the rows are (its MD5 is
// the checksum). Raises ETransferError for a column the family cannot give
// back in the form sent.
std::vector<std::string> ReadBackStatements(const TServerFamily& family,
                                            const TPlannedTable& planned,
                                            const TFormatSettings& settings,
                                            const TRunOptions& options);

// The table open; `stop` may end the reading early (the verification then
// does not match). Raises the server's errors and ETransferError for a record
// whose value could not have been sent. `mending`, when given, is told every
// difference; `connection` is then only read.
TVerification VerifyTable(TSourceTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TRunOptions& options,
                          const std::function<bool()>& stop = {}, TRowMending* mending = nullptr);

}  // namespace varkelo
