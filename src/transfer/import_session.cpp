// The import session's steps, in the order a user takes them.
#include "transfer/import_session.h"

#include <exception>

#include "codepage/code_page.h"
#include "sql/core/sql_lines.h"
#include "transfer/messages/unknown_server_kind.h"
#include "transfer/profile_application.h"
#include "transfer/run_summary.h"
#include "transfer/schema/destination_script.h"
#include "transfer/schema/field_name_check.h"
#include "transfer/schema/source_fields.h"

namespace varkelo {

TImportSession::TImportSession() = default;

TImportSession::~TImportSession() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close is there for callers that want to.
  }
}

void TImportSession::Close() {
  // Each is closed even when one before it fails; the first failure is raised.
  std::exception_ptr failure;
  const auto attempt = [&failure](const auto& step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  attempt([this] { FProfiles.Close(); });
  attempt([this] { FSource.Close(); });
  attempt([this] { FConnection.Disconnect(); });
  if (failure) std::rethrow_exception(failure);
}

// --- The connection list.

void TImportSession::OpenProfiles(const std::string& path) {
  FProfiles.Open(path);
  if (FProfiles.Count() > 0) ApplyCurrentProfile();
}

void TImportSession::ApplyCurrentProfile() {
  ApplyProfile(FProfiles.Table(), FConnection);
}

void TImportSession::ChooseProfile(const std::optional<std::string>& description) {
  if (FProfiles.Count() <= 0)
    throw ETransferError({miInFile, {FProfiles.Path(), TMessage(miNoConnection)}});
  if (description)
    FProfiles.ChooseByDescription(*description);
  else
    FProfiles.Choose(1);
  ApplyCurrentProfile();
}

// --- The connection.

TConnectionTestResult TImportSession::TestConnection() {
  try {
    ApplyCurrentProfile();
    FConnection.Connect();
    return {true, miTestCaption, miTestSucceeded};
  } catch (const std::exception& error) {
    FConnection.Disconnect();
    return {false, miErrorCaption, {miTestFailed, {MessageOf(error)}}};
  }
}

// --- The source table.

std::int64_t TImportSession::OpenSource(const std::string& path, TSourceAccess access) {
  CloseSource();
  OpenSourceTable(FSource, path, access);
  FSourcePath = varkelo::SourcePath(path);
  FSourceRecordCount = FSource.RecordCount();
  if (FSourceRecordCount != 0) FSourceChosen = true;
  return FSourceRecordCount;
}

void TImportSession::CloseSource() {
  FResumable = false;
  FSource.Close();
  FSource.SetTableName("");
  FSourcePath.clear();
  FSourceRecordCount = 0;
}

// --- The preparation.

std::optional<std::vector<std::string>> TImportSession::DestinationScript(
    std::string_view tableName, TColumnTyping columns) {
  const auto fields = SourceFields(FSource, SourceCodePage());
  CheckFieldNames(fields);
  return BuildDestinationScript(FConnection.Protocol(), tableName, fields, FSource.FormatSettings(),
                                columns);
}

TImportPreparation TImportSession::PrepareImport(const TRunOptions& options) {
  FOutcome = {};
  FResumable = false;
  try {
    // The table name first, as the window's preparation asks for it before
    // anything else.
    if (options.TableName.empty()) throw EPreparationError(miNoTableName);
    if (!FSource.Active()) throw EPreparationError(miNoSource);
    try {
      TImportPreparation preparation;
      preparation.Script = DestinationScript(options.TableName, options.Columns);
      FStatementText =
          preparation.Script ? varkelo::StatementText(*preparation.Script) : std::string();
      preparation.Summary =
          BuildRunSummary({FProfiles.Description(), FProfiles.Database(), FSourcePath,
                           options.TableName, options.CreateTable, options.Empty});
      FOptions = options;
      FOutcome.State = rsPrepared;
      return preparation;
    } catch (const ETransferError& error) {
      throw EPreparationError(error.Content());
    }
  } catch (const EPreparationError&) {
    FStatementText.clear();
    throw;
  }
}

void TImportSession::CheckRun() const {
  CheckCopyRun(FSource, SourceCodePage(), FConnection, FOptions);
}

int TImportSession::SourceCodePage() const {
  return FSource.Active() ? FSource.CodePage() : kUtf8CodePage;
}

// --- The run.

const TRunOutcome& TImportSession::Run(const TImportRunEvents& events) {
  if (!CanRun()) throw ETransferError(miNotPrepared);
  FOutcome.State = rsRunning;
  FOutcome.Total = FSourceRecordCount;
  // Whatever its end, a new run needs a new source.
  FSourceChosen = false;
  TImportRunEvents told = events;
  told.OnProgress = [this, &events](std::int64_t done, std::int64_t) {
    FOutcome.Done = done;
    if (events.OnProgress) events.OnProgress(done, FOutcome.Total);
  };
  if (events.OnStatement) {
    told.OnStatement = [this, &events](TStatementKind kind, const std::string& statement) {
      FStatementText = statement;
      events.OnStatement(kind, statement);
    };
  }
  try {
    const TWholeTableRead reading(FSource);
    RunCopy(FSource, SourceCodePage(), FConnection, FOptions, told, FOutcome.Result);
  } catch (const std::exception& error) {
    FOutcome.State = rsFailed;
    FResumable = true;
    FOutcome.Error = MessageOf(error);
    if (!FOutcome.Result.Sending) throw;
    FOutcome.Report = RunReportOf(FOutcome.Result, FOptions.Mode, FOutcome.Total, MessageOf(error));
    FOutcome.Error = RunReportText(*FOutcome.Report);
    throw ERunInterrupted(*FOutcome.Report);
  }
  if (FOutcome.Result.Stopped) {
    FOutcome.State = rsStopped;
    FResumable = true;
    FOutcome.Report = RunReportOf(FOutcome.Result, FOptions.Mode, FOutcome.Total, {});
  } else {
    FOutcome.State = rsCompleted;
  }
  return FOutcome;
}

// --- Going on after a stop or a failure.

TImportPreparation TImportSession::PrepareResume() {
  if (!CanResume()) throw ETransferError(miNothingToResume);
  TRunOptions options = FOptions;
  // The rows the table holds are the import's own once it was emptied, or
  // when no emptying was asked for; a table it did not get to empty is
  // emptied now, and the import starts over.
  if (!options.Empty || FOutcome.Result.TableEmptied) {
    options.Resume = true;
    options.Empty = false;
  }
  return PrepareImport(options);
}

// --- The server indexes.

TServerIndexPlan TImportSession::IndexPlan(std::string_view tableName,
                                           TColumnTyping columns) const {
  const TServerFamily* family = FConnection.Family();
  if (family == nullptr) throw ETransferError(UnknownServerKind(FConnection.Protocol()));
  return PlanServerIndexes(*family, tableName, FSource, columns);
}

TIndexCreation TImportSession::CreateIndexes() {
  if (FOutcome.State != rsCompleted) throw ETransferError(miIndexesAfterImport);
  TIndexCreation creation;
  creation.Plan = IndexPlan(FOptions.TableName, FOptions.Columns);
  creation.Warnings = CreateServerIndexes(FConnection, creation.Plan);
  return creation;
}

}  // namespace varkelo
