// Loading, keying, indexing and verifying one table.
#include "transfer/migration/table_migration.h"

#include <chrono>

#include "transfer/migration/migration_state.h"
#include "transfer/migration/table_keys.h"
#include "transfer/run/run_report.h"
#include "transfer/tables/table_opening.h"

namespace varkelo {

namespace {

// Seconds since `start`.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TTableMigration {
 public:
  TTableMigration(const TPlannedTable& table, TSqlConnection& connection, const TTableJob& job,
                  TJobProgress& progress, bool created)
      : FPlanned(table),
        FConnection(connection),
        FJob(job),
        FProgress(progress),
        FCreated(created),
        FTable(NewSourceTable()) {
    FReport.Table = table.Name;
    FReport.Source = table.Source;
    FReport.Warnings = table.Warnings;
  }

  TTableReport Run() {
    const auto start = std::chrono::steady_clock::now();
    try {
      Steps();
    } catch (const std::exception& error) {
      Fail(MessageOf(error));
    }
    FReport.Seconds = SecondsSince(start);
    return std::move(FReport);
  }

 private:
  void Fail(TMessage error) {
    FReport.Outcome = toFailed;
    FReport.Errors.push_back(std::move(error));
  }

  bool Stopping() const { return FJob.ShouldStop && FJob.ShouldStop(); }

  void Stop(TMessage why) {
    FReport.Outcome = toStopped;
    FReport.Errors.push_back(std::move(why));
  }

  void Steps() {
    OpenMigrationTable(*FTable, FPlanned.Source, FJob.Settings, FJob.Options.MissingMemo);
    const auto loading = std::chrono::steady_clock::now();
    const bool loaded = Load();
    FReport.LoadSeconds = SecondsSince(loading);
    if (!loaded) return;
    if (Stopping()) return Stop(miStoppedBeforeKey);
    FProgress.Step = tsKeys;
    const TKeyOutcome key = CreatePrimaryKey(FConnection, FPlanned, FReport.Warnings);
    FReport.PrimaryKey = key.Columns;
    if (FJob.Options.Indexes) {
      if (Stopping()) return Stop(miStoppedBeforeIndexes);
      FProgress.Step = tsIndexes;
      CreateTableIndexes(FConnection, FPlanned, key.Tag, FReport.Warnings);
    }
    if (Stopping()) return Stop(miStoppedBeforeVerification);
    if (FJob.BeforeVerification) FJob.BeforeVerification(FPlanned.Name);
    FProgress.Step = tsVerify;
    const auto verifying = std::chrono::steady_clock::now();
    Verify();
    FReport.VerifySeconds = SecondsSince(verifying);
  }

  // The rows, going on from those on the server; false when the run did not
  // end at the last record.
  bool Load() {
    // The migration has created and emptied the table already.
    TRunOptions options = FJob.Options;
    options.TableName = FPlanned.QuotedName;
    options.CreateTable = false;
    options.Empty = false;
    options.Resume = true;
    options.ColumnNames = FPlanned.ColumnNames;
    options.FreshTable = FCreated;
    options.RecordNumberKeys = true;
    TCopyRunEvents events;
    events.OnProgress = [this](std::int64_t done, std::int64_t) { FProgress.Done = done; };
    events.ShouldStop = FJob.ShouldStop;
    TCopyRunResult result;
    try {
      RunCopy(*FTable, FTable->CodePage(), FConnection, options, events, result);
      for (TMessage& notice : result.Notices) FReport.Warnings.push_back(std::move(notice));
    } catch (const std::exception& error) {
      Fail(result.Sending ? RunReportText(RunReportOf(result, options.Mode, FPlanned.RecordCount,
                                                      MessageOf(error)))
                          : MessageOf(error));
      return false;
    }
    if (result.Stopped) {
      Stop(RunReportText(RunReportOf(result, options.Mode, FPlanned.RecordCount, {})));
      return false;
    }
    FProgress.Done = result.Stored();
    for (const std::string& warning : FTable->ValueWarnings())
      FReport.Warnings.push_back(TMessage::Verbatim(warning));
    return true;
  }

  void Verify() {
    const TVerification verification =
        VerifyTable(*FTable, FPlanned, FConnection, FJob.Options, FJob.ShouldStop);
    FReport.Records = verification.Records;
    FReport.Rows = verification.Rows;
    FReport.Checksum = verification.Checksum;
    FReport.Difference = verification.Difference;
    if (!verification.Stopped) {
      FReport.Missing = verification.Missing;
      FReport.Extra = verification.Extra;
      FReport.Changed = verification.Changed;
    }
    if (verification.Matched) {
      FReport.Outcome = toMatched;
      const TServerFamily& family = *FConnection.Family();
      const TTableState state =
          TableState(FPlanned, FTable->RecordCount(), FJob.Options, family, FJob.Settings);
      FConnection.Execute(family.Migration()->MarkVerifiedStatement(
          FPlanned.QuotedName, FPlanned.Source, verification.Records, verification.Checksum,
          StateText(state)));
    } else if (Stopping()) {
      Stop(miStoppedDuringVerification);
    } else {
      FReport.Outcome = toDiffers;
      FReport.Errors.push_back(verification.Difference ? verification.Difference->Text
                                                       : TMessage(miServerDataDiffers));
    }
  }

  const TPlannedTable& FPlanned;
  TSqlConnection& FConnection;
  const TTableJob& FJob;
  TJobProgress& FProgress;
  const bool FCreated;
  const std::unique_ptr<TSourceTable> FTable;
  TTableReport FReport;
};

}  // namespace

TTableReport MigrateTable(const TPlannedTable& table, TSqlConnection& connection,
                          const TTableJob& job, TJobProgress& progress, bool created) {
  return TTableMigration(table, connection, job, progress, created).Run();
}

}  // namespace varkelo
