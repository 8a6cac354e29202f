// The verification of one migrated table: the records the file holds (not
// deleted, unless they were sent) against the rows on the server, read back
// in key order as the canonical texts of their values, each row compared
// with the row the run sends for the record at the same position, to name
// the first record and column that differ. The checksum is the MD5 of the
// rows as read back, which is what the state table keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "sql/sql_connection.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/run/run_options.h"

namespace varkelo {

struct TDifference {
  // The position of the record among those sent, and its number in the file
  // (0 for a row the server holds past the last record).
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
  // The rows' checksum, 16 hexadecimal digits.
  std::string Checksum;
  bool Matched = false;
  std::optional<TDifference> Difference;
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
// whose value could not have been sent.
TVerification VerifyTable(TDbfTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TRunOptions& options,
                          const std::function<bool()>& stop = {});

}  // namespace varkelo
