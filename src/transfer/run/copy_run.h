// The copy run: optionally the destination script and the emptying of the
// destination table, then every record of the source table sent to the
// server. The wizard's "Importa" and `varkelo-cli import` both run it.
//
// Before anything is sent the run checks that the source table is open, that
// the connection's server kind is known (and, for the copy mode, that its
// family has a bulk load), the field names and the table's code page. After connecting it
// sets the connection's date order from the source's format settings, so
// dates in the user's short date form are read in that order. The create step
// is skipped when the table exists already. The statements come from the
// server family (sql/families/server_family.h).
//
// Modes:
// - Exact: one INSERT per record, each committed by itself.
// - Batch: transactions of up to BatchSize records. Where the family has a
//   bulk load each is one load of the records' values, which the server reads
//   as it reads the INSERTs' literals; elsewhere (and for a table of no fields)
//   the INSERTs, pipelined. When a transaction fails, nothing of it stays and
//   it is replayed as the exact mode's INSERTs, one at a time, up to the
//   failing one, so the server ends as in the exact mode and the error is
//   that statement's own.
// - Copy (families with a bulk load only): the same values through one load,
//   and the whole run (creation, emptying, records) in one transaction: all
//   or nothing. Where the family can add the primary key after the load, a
//   table the run creates gets its keys 1..n in record order and its primary
//   key after the load (the script's pkAfterLoad form), the way a bulk load
//   is done fastest; the table and its sequence end as the other modes leave
//   them.
//
// One record loop serves every mode; what a mode does with each record is its
// strategy (record_strategy.h). Records go to COPY as rows written straight
// from the source (values/copy_row.h); a table file's values are read from
// its record images, as the dump reads them. ShouldStop, asked before every record, ends a
// run where nothing is half-sent: the batch mode drops the records gathered
// for its next transaction, none of which was sent, and the copy mode rolls
// everything back.
//
// Resuming: a table whose key column (kKeyColumn) numbers the copied records
// in record order (the tables the runs create) holds records 1..c of the
// source, c being its row count. The run checks that the row with the highest
// key equals record c as the run would send it, and copies from record c + 1
// on; where the family keeps a sequence for the key, it is first set to go on
// after that row, so the table ends as an uninterrupted run leaves it. A table that is not there
// yet is a run from the first record. Records flagged deleted are skipped, unless IncludeDeleted. A
// mismatch refuses the run before anything is sent.
//
// Before anything is sent, a connection the server has ended since it was
// opened is opened again (TSqlConnection::ReconnectIfLost), and, where the
// family can tell, the types of an existing destination's columns for
// binary fields are read once: a column that is not the family's bytes type
// (a text column) receives the bytes as their hex text ("\x0aff").
//
// A failure raises: ESqlError with the server's message, or ETransferError
// for what the run refuses itself. Outside the copy mode the statements
// executed before it stay. The result given to RunCopy is kept current while
// the run goes, so after a failure it tells what is committed and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "sql/sql_connection.h"

namespace varkelo {

enum TCopyMode { cmExact, cmBatch, cmCopy };

// "exact", "batch", "copy".
std::optional<TCopyMode> CopyModeOfName(std::string_view name);

// What the user decides about a run: the import session takes it at the
// preparation and hands it to the run as it is.
struct TRunOptions {
  std::string TableName;    // as typed: no trimming, quoting or case change
  bool CreateTable = true;  // "Creare la tabella di destinazione"
  bool EmptyTable = false;  // "Se esiste già e contiene records, svuota la tabella ..."
  TCopyMode Mode = cmExact;
  std::size_t BatchSize = 1000;
  // Columns of each field's own type; values in their canonical forms
  // (data/canonical_value.h), an absent value sent as NULL. Not the wizard's.
  bool Typed = false;
  // Go on from what the table holds (see above); excludes EmptyTable.
  bool Resume = false;
  // The columns' names, one per field in field order, unquoted; empty: the
  // fields' own names. A database container gives its tables long names.
  std::vector<std::string> ColumnNames = {};
  // Records flagged deleted are sent too, each with a last boolean column
  // (kDeletedColumn) telling whether it is; DBF tables only.
  bool IncludeDeleted = false;
  // The caller made the table empty for this run a moment ago and nothing
  // else uses it: a copy that finds it empty empties it again in its own
  // transaction, which lets its rows go in frozen where the family can, so
  // that the key, the indexes and the first reading find nothing left to mark
  // on them.
  bool FreshTable = false;
};

enum TStatementKind { skScript, skDelete, skInsert, skCopy };

struct TCopyRunEvents {
  // After records were executed: k so far (resumed records included), and N, the source's
  // record count when the run started (records flagged deleted count in N
  // but are never visited). Exact mode reports every record, the others
  // every transaction or so.
  std::function<void(std::int64_t done, std::int64_t total)> OnProgress;
  // Every statement the run sends, in order, before it is sent: the script,
  // the delete, then each record's INSERT (or the COPY statement once). The
  // batch mode's COPYs tell each record as the INSERT the exact mode sends,
  // which a failed transaction's replay sends. The wizard puts each INSERT
  // in its hidden statement box.
  std::function<void(TStatementKind kind, const std::string& statement)> OnStatement;
  // Asked before each record; true ends the run there: what is committed
  // stays (in the copy mode, nothing), what was gathered and not sent goes.
  std::function<bool()> ShouldStop;
};

struct TCopyRunResult {
  bool TableCreated = false;
  // Creation was asked for and skipped, the table being there already.
  bool TableExisted = false;
  bool TableEmptied = false;
  // Records 1..Resumed of the source were in the table when the run resumed.
  std::int64_t Resumed = 0;
  // Records committed on the server by this run.
  std::int64_t Records = 0;
  // ShouldStop ended the run before the last record.
  bool Stopped = false;
  // The checks passed and the run began to send: from here on a failure
  // may leave something committed.
  bool Sending = false;
  // Where a failed or stopped run ended: the record k (counted in record
  // order as the progress counts, resumed records included; 0 when none was
  // reached), its record number in the table (0 when unknown) and, for a
  // value the run could not send, its field. For a failure, the record whose
  // statement or value failed (the copy mode: the last record read); for a
  // stop, the first record not stored.
  std::int64_t EndRecord = 0;
  std::int64_t EndRecNo = 0;
  std::string EndField;
  // Source records stored in the table: the resumed ones and this run's.
  std::int64_t Stored() const { return Resumed + Records; }
};

// What refuses a run before anything is sent: a closed source table, no
// table name, an unknown server kind (or the copy mode without a bulk load), a
// field name the statements cannot carry, a code page that cannot be
// converted. Raises ETransferError; RunCopy checks the same first.
// `sourceCodePage` is the code page of the source's character and memo text.
void CheckCopyRun(const TDataSet& source, int sourceCodePage, const TSqlConnection& connection,
                  const TRunOptions& options);

TCopyRunResult RunCopy(TDataSet& source, int sourceCodePage, TSqlConnection& connection,
                       const TRunOptions& options, const TCopyRunEvents& events = {});
// The same, with `result` kept current as the run goes (reset first).
void RunCopy(TDataSet& source, int sourceCodePage, TSqlConnection& connection,
             const TRunOptions& options, const TCopyRunEvents& events, TCopyRunResult& result);

// The "Importati k su N" text of the status strip.
std::string ProgressText(std::int64_t done, std::int64_t total);

}  // namespace varkelo
