// The verification of one migrated table: the records the file holds (not
// deleted, unless they were sent) against the rows on the server, and a
// checksum of the values computed on both sides (local_checksum.h, and the
// server in one query over the table in key order). When they differ, the
// blocks, then the rows of the first block that differs, then the columns
// of the first row that differs are compared, to name the first record and
// column.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dbf/dbf_table.h"
#include "sql/sql_connection.h"
#include "transfer/migration/migration_options.h"
#include "transfer/migration/migration_plan.h"

namespace varkelo {

struct TDifference {
  // The position of the record among those sent, and its number in the file
  // (0 for a row the server holds past the last record).
  std::int64_t Record = 0;
  std::int64_t RecNo = 0;
  // The first column that differs; empty when the row or the record is missing.
  std::string Column;
  // What differs, for the report.
  std::string Text;
};

struct TVerification {
  std::int64_t Records = 0;
  std::int64_t Rows = 0;
  // The local checksum, 16 hexadecimal digits.
  std::string Checksum;
  bool Matched = false;
  std::optional<TDifference> Difference;
};

// The table open; `stop` may end the local walk early (the verification then
// does not match). Raises the server's errors and ETransferError for a record
// whose value could not have been sent.
TVerification VerifyTable(TDbfTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TMigrationOptions& options,
                          const std::function<bool()>& stop = {});

}  // namespace varkelo
