// The import session: everything the wizard window and varkelo-cli do between
// a click (or an argument) and the server, so that both faces are thin shells
// over one engine. It owns the connection list, the source table and the
// program's single connection, and offers the steps of an import in the order
// a user takes them: choose and test a profile, open the source table, prepare
// the import (check, script, summary), run it, go on after a stop or a
// failure, create the server indexes, and read the state the run left. The
// faces ask it for that state and keep no copy of it.
//
// Failures raise: ETransferError (EPreparationError for the refusals of the
// preparation, which the wizard shows as "Errore" dialogs), ESqlError with the
// server's message, and the tables' own errors. A run that fails after it
// began to send raises ERunInterrupted, whose message is the run's report
// (run_report.h): the failure's message, the record where the run ended and
// what the table holds; the window's standard error report shows it as it
// shows any message. The faces own every dialog,
// label and exit code; the session shows nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "sql/sql_connection.h"
#include "transfer/profile_store.h"
#include "transfer/run/copy_run.h"
#include "transfer/run/run_report.h"
#include "transfer/schema/server_indexes.h"
#include "transfer/source_table.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

// A refusal of PrepareImport: no source table, no table name, a field name
// the statements cannot carry.
class EPreparationError : public ETransferError {
  using ETransferError::ETransferError;
};

struct TImportPreparation {
  // The destination script; none for a server kind the builder does not know
  // (the run then refuses with the unknown-server-kind message).
  std::optional<std::vector<std::string>> Script;
  // The lines under "Riepilogo operazioni".
  std::vector<TMessage> Summary;
};

struct TConnectionTestResult {
  bool Succeeded = false;
  TMessage Caption = miTestCaption;  // "Test" or "Error"
  // "Connessione riuscita " or the error text with the failure's message.
  TMessage Text = miTestSucceeded;
};

// Progress, statement and stop callbacks of a run (see copy_run.h).
using TImportRunEvents = TCopyRunEvents;

enum TRunState { rsNone, rsPrepared, rsRunning, rsCompleted, rsStopped, rsFailed };

// What CreateIndexes did: the plan it followed (the indexes, the tags it
// skipped) and a warning for each unique index made plain.
struct TIndexCreation {
  TServerIndexPlan Plan;
  std::vector<TMessage> Warnings;
};

// What the last run left.
struct TRunOutcome {
  TRunState State = rsNone;
  TCopyRunResult Result;
  // The last progress reported: k and N.
  std::int64_t Done = 0;
  std::int64_t Total = 0;
  // The failure's message when State is rsFailed: the report's when the run
  // had begun to send.
  std::optional<TMessage> Error;
  // Where a failed or stopped run ended; none for a refusal before anything
  // was sent.
  std::optional<TRunReport> Report;
};

class TImportSession {
 public:
  TImportSession();
  TImportSession(const TImportSession&) = delete;
  TImportSession& operator=(const TImportSession&) = delete;
  // Closes the list (writing it back when changed), the source and the
  // connection, in that order; failures there are swallowed, so call Close
  // to see them.
  ~TImportSession();
  void Close();

  // --- The connection list.
  TProfileStore& Profiles() { return FProfiles; }
  // The wizard's opening: the list at `path`, a missing file created empty;
  // with at least one profile the first is applied to the connection.
  void OpenProfiles(const std::string& path);
  // What a move in the list does: the current profile's host, user, pass,
  // database, port and dbtype become the connection's settings, the
  // connection closed first. The window makes every move do it
  // by setting the list's AfterScroll to call this (and its AfterInsert to
  // call Profiles().InitNewProfile()); the session sets no events itself.
  void ApplyCurrentProfile();
  // The profile of that description, or the first when none is named,
  // applied; raises miNoConnection (naming the list) for an empty list.
  void ChooseProfile(const std::optional<std::string>& description);

  // --- The connection.
  TSqlConnection& Connection() { return FConnection; }
  // The window's connection test: applies the current profile and connects.
  // On failure the connection stays closed and the result carries the error
  // dialog's text.
  TConnectionTestResult TestConnection();

  // --- The source table.
  TDbfTable& Source() { return FSource; }
  // Closes the source, opens `path` and returns its record count (deleted
  // records included), which is the N of the run's progress.
  std::int64_t OpenSource(const std::string& path, TSourceAccess access);
  // The reset's closing: source closed, its file name emptied.
  void CloseSource();
  // The full path of the open source file; empty when none.
  const std::string& SourcePath() const { return FSourcePath; }
  // The open source's record count as OpenSource returned it; 0 when none.
  std::int64_t SourceRecordCount() const { return FSourceRecordCount; }
  // A source holding at least one record was opened since the session began
  // or since the last run: the way to the destination is open. Opening an
  // empty table, a failed opening and CloseSource leave it as it was; a run
  // ends it, so a new run needs a new source.
  bool SourceChosen() const { return FSourceChosen; }

  // --- The preparation.
  // The destination script for the source's fields and the connection's
  // server kind, after the field-name check; none for an unknown kind.
  std::optional<std::vector<std::string>> DestinationScript(std::string_view tableName,
                                                            TColumnTyping columns = ctPlain);
  // The window's import preparation without the window: table name given,
  // source open, field names checked, script built, summary written; the
  // options are kept for the run. A refusal raises EPreparationError and
  // empties the statement text.
  TImportPreparation PrepareImport(const TRunOptions& options);
  // The refusals of the run itself for the prepared options (unknown server
  // kind, the copy mode without a bulk load, a code page that cannot be
  // converted), checked before anything is sent.
  void CheckRun() const;
  // Prepared since the last run.
  bool CanRun() const { return FOutcome.State == rsPrepared; }
  // The statement text: the script after a preparation, empty after a
  // refused one, the last statement sent after a run; lines joined with
  // CR LF.
  const std::string& StatementText() const { return FStatementText; }

  // --- The run.
  // Runs the prepared import; raises when not prepared. A connection the
  // server has ended since it was opened is opened again first. A failure is
  // recorded in Outcome() and raised (as ERunInterrupted once the run began
  // to send); what was committed stays. A stop leaves its report in Outcome().
  const TRunOutcome& Run(const TImportRunEvents& events = {});
  const TRunOutcome& Outcome() const { return FOutcome; }

  // --- Going on after a stop or a failure.
  // The last run stopped or failed, and the source is still the one it read:
  // no other source opened and no new preparation since.
  bool CanResume() const { return FResumable; }
  // The interrupted import prepared again to go on from what the table
  // holds: the same options with Resume on and the emptying off, since the
  // rows there are the run's own; or, when the run ended before it emptied
  // the table as asked, the same options as they were. Raises ETransferError
  // when CanResume is false. The run itself refuses, with its message, a
  // table that no longer holds the source's first records.
  TImportPreparation PrepareResume();

  // --- The server indexes.
  // The indexes CreateIndexes would make on `tableName` for the source's
  // production index tags, in the connection's server family, with the
  // columns typed or not; raises ETransferError for an unknown server kind.
  TServerIndexPlan IndexPlan(std::string_view tableName, TColumnTyping columns = ctPlain) const;
  // After a completed run: the plan's indexes on the run's table, each
  // committed by itself, a unique index the data does not allow made plain
  // (server_indexes.h). Raises ETransferError when the last run did not
  // complete, and the server's error for any other failure.
  TIndexCreation CreateIndexes();

 private:
  // The code page of the source's character and memo text.
  int SourceCodePage() const;

  TProfileStore FProfiles;
  TDbfTable FSource;
  TSqlConnection FConnection;
  std::string FSourcePath;
  std::int64_t FSourceRecordCount = 0;
  bool FSourceChosen = false;
  TRunOptions FOptions;
  std::string FStatementText;
  TRunOutcome FOutcome;
  bool FResumable = false;
};

}  // namespace varkelo
