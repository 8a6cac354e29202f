// The copy run: the destination script and the emptying when asked for, then
// every record of the source sent in the chosen mode (run_options.h), over
// one record loop whose sending is the mode's strategy (record_strategy.h),
// in the statements of the connection's server family. The window's
// "Importa", `varkelo-cli import` and each table of a migration run it.
// Everything it can refuse is checked before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"
#include "sql/sql_connection.h"
#include "transfer/messages/message.h"
#include "transfer/run/run_options.h"

namespace varkelo {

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
  // What the user should know about how the run went (a bulk load the
  // server refused).
  std::vector<TMessage> Notices;
  // Source records stored in the table: the resumed ones and this run's.
  std::int64_t Stored() const { return Resumed + Records; }
};

// What refuses a run before anything is sent: a closed source table, no
// table name, an unknown server kind (or the copy mode without a bulk load), a
// field name the statements cannot carry, a code page that cannot be
// converted. Raises ETransferError; RunCopy checks the same first.
// `sourceCodePage` is the code page of the source's character and memo text.
void CheckCopyRun(const TSourceTable& source, int sourceCodePage, const TSqlConnection& connection,
                  const TRunOptions& options);

// The exact and batch modes commit as they go, so a failure leaves every
// record before the failing one stored; the copy mode is all or nothing. A
// resumed run goes on after the rows the table holds once the last of them
// equals that record as the run would send it (the key column numbers the
// records in record order); a mismatch refuses it. A failure raises
// ESqlError with the server's message, or ETransferError for the run's own.
TCopyRunResult RunCopy(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
                       const TRunOptions& options, const TCopyRunEvents& events = {});
// The same, with `result` kept current as the run goes (reset first).
void RunCopy(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
             const TRunOptions& options, const TCopyRunEvents& events, TCopyRunResult& result);

// The "Importati k su N" text of the status strip.
TMessage ProgressText(std::int64_t done, std::int64_t total);

}  // namespace varkelo
