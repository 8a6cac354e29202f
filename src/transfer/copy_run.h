// The copy run: optionally the destination script and the emptying of the
// destination table, then every record of the source table sent to the
// server. The wizard's "Importa" and `varkelo-cli import` both run it.
//
// Before anything is sent the run checks that the source table is open, that
// the connection's server kind is known (and, for the copy mode, is
// PostgreSQL), the field names and the table's code page. After connecting it
// sets the session's date order from the source's format settings, so dates
// in the user's short date form are read in that order. The create step is
// skipped when the table exists already.
//
// Modes:
// - Exact: one INSERT per record, each committed by itself.
// - Batch: the same INSERTs in transactions of up to BatchSize statements,
//   pipelined. When one fails, its transaction is rolled back and replayed a
//   statement at a time up to the failing one, so the server ends as in the
//   exact mode and the error is that statement's own. On PostgreSQL the
//   INSERTs are prepared, for one record and for a group of them, and the
//   records' texts fill their parameters, which the server reads as it reads
//   the quoted literals.
// - Copy (PostgreSQL only): the same values through one COPY ... FROM STDIN,
//   and the whole run (creation, emptying, records) in one transaction: all
//   or nothing. A table the run creates gets its keys 1..n in record order
//   and its primary key after the load, the way a bulk load is done fastest;
//   the table and its sequence end as the other modes leave them.
//
// One record loop serves every mode; what a mode does with each record is its
// strategy (record_strategy.h). ShouldStop can end a run between records or
// transactions, where nothing is half-sent.
//
// A failure raises: ESqlError with the server's message, or ETransferError
// for what the run refuses itself. Outside the copy mode the statements
// executed before it stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/dataset.h"
#include "sql/sql_connection.h"
#include "transfer/table_text.h"

namespace varkelo {

enum TCopyMode { cmExact, cmBatch, cmCopy };

// "exact", "batch", "copy".
std::optional<TCopyMode> CopyModeOfName(std::string_view name);

struct TCopyRunOptions {
  std::string TableName;
  bool CreateTable = true;  // "Creare la tabella di destinazione"
  bool EmptyTable = false;  // "Se esiste già e contiene records, svuota la tabella ..."
  TCopyMode Mode = cmExact;
  // The code page of the source's character and memo text.
  int SourceCodePage = kUtf8CodePage;
  std::size_t BatchSize = 1000;
};

enum TStatementKind { skScript, skDelete, skInsert, skCopy };

struct TCopyRunEvents {
  // After records were executed: k so far in this run, and N, the source's
  // record count when the run started (records flagged deleted count in N
  // but are never visited). Exact mode reports every record, the others
  // every transaction or so.
  std::function<void(std::int64_t done, std::int64_t total)> OnProgress;
  // Every statement the run sends, in order, before it is sent: the script,
  // the delete, then each record's INSERT (or the COPY statement once). The
  // wizard shows the INSERTs in Memo1.
  std::function<void(TStatementKind kind, const std::string& statement)> OnStatement;
  // Asked before each record (exact, copy) or transaction (batch); true ends
  // the run there: what is committed stays (in the copy mode, nothing).
  std::function<bool()> ShouldStop;
};

struct TCopyRunResult {
  bool TableCreated = false;
  // Creation was asked for and skipped, the table being there already.
  bool TableExisted = false;
  bool TableEmptied = false;
  // Records committed on the server.
  std::int64_t Records = 0;
  // ShouldStop ended the run before the last record.
  bool Stopped = false;
};

// What refuses a run before anything is sent: a closed source table, no
// table name, an unknown server kind (or the copy mode off PostgreSQL), a
// field name the statements cannot carry, a code page that cannot be
// converted. Raises ETransferError; RunCopy checks the same first.
void CheckCopyRun(const TDataSet& source, const TSqlConnection& connection,
                  const TCopyRunOptions& options);

TCopyRunResult RunCopy(TDataSet& source, TSqlConnection& connection, const TCopyRunOptions& options,
                       const TCopyRunEvents& events = {});

// The "Importati k su N" text of the status strip.
std::string ProgressText(std::int64_t done, std::int64_t total);

}  // namespace varkelo
