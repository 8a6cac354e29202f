// The sync's one transaction over every table.
#include "transfer/migration/migration_sync.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "sql/families/column_naming.h"
#include "sql/sql_connection.h"
#include "transfer/migration/table_keys.h"
#include "transfer/migration/table_sync.h"
#include "transfer/migration/table_watch.h"
#include "transfer/schema/destination_script.h"
#include "transfer/tables/table_opening.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// Measured on the steady clock, so a change of the wall clock during the run cannot make the time
// negative or too long.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Text that does not start with a number, an empty one for instance, leaves 0; a number followed
// by other characters gives its leading digits, so "42.0" gives 42.
std::int64_t WholeNumber(const std::string& text) {
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// One run of the sync, used once through Run(): reads go through FRead, every change through
// FWrite in a single transaction, and FReport, FRecorded and FPlan.Tables share one index per
// table.
class TSyncRun {
 public:
  // The forms are taken from Migration()->Sync() without a check, so the family must pass
  // CanSyncMigration first, as SyncMigration makes sure. Both connections get the same server
  // settings.
  TSyncRun(const TMigrationPlan& plan, const TRunOptions& options, const TGivenOptions& given,
           bool reloadChanged, const TSqlSettings& server, const TFormatSettings& settings,
           const TMigrationEvents& events)
      : FPlan(plan),
        FOptions(options),
        FGiven(given),
        FReloadChanged(reloadChanged),
        FServer(server),
        FSettings(settings),
        FEvents(events),
        FFamily(*plan.Family),
        FForms(*plan.Family->Migration()->Sync()),
        FWatch(events, plan.Tables.size(), RecordsOf(plan)) {
    FRead.SetSettings(server);
    FWrite.SetSettings(server);
  }

  TMigrationReport Run() {
    const auto start = std::chrono::steady_clock::now();
    // May raise, for instance on a contradicting option, before the transaction starts, so nothing
    // is changed then.
    FRecorded = ReadRecordedTables(FRead, FPlan, FOptions, FGiven, FSettings);
    FReport.Warnings = FPlan.Warnings;
    for (TMessage& gone : GoneTables(FRead, FPlan)) FReport.Warnings.push_back(std::move(gone));
    // One report per planned table in plan order, so FReport.Tables[i] matches FPlan.Tables[i] and
    // FRecorded[i].
    for (const TPlannedTable& planned : FPlan.Tables) {
      TTableReport& table = FReport.Tables.emplace_back();
      table.Table = planned.Name;
      table.Source = planned.Source;
      table.Warnings = planned.Warnings;
    }
    // Before the transaction, so these changes stay even when the sync is later rolled back.
    MakeForeignKeysDeferrable();
    FWrite.StartTransaction();
    try {
      FWrite.Execute(std::string(FForms.DeferConstraintsStatement()));
      // The first table that fails, or a stop, ends the loop; the tables after it keep their
      // reports as they were made above.
      for (std::size_t i = 0; i < FPlan.Tables.size() && !FFailed && !FWatch.Stopped(); ++i)
        SyncTable(i);
      End();
    } catch (...) {
      // The rollback may fail too; that failure is swallowed so the original exception is the one
      // raised.
      try {
        FWrite.Rollback();
      } catch (const std::exception&) {
        // The connection is lost: the server has rolled back by itself.
      }
      throw;
    }
    FRead.Disconnect();
    FWrite.Disconnect();
    // The migration of new or changed tables runs only after a commit, and after both connections
    // are closed.
    if (FCommitted && !FToMigrate.empty()) Migrate();
    FReport.Seconds = SecondsSince(start);
    return std::move(FReport);
  }

 private:
  // The total records across all tables, for the watch's overall progress.
  static std::int64_t RecordsOf(const TMigrationPlan& plan) {
    std::int64_t records = 0;
    for (const TPlannedTable& table : plan.Tables) records += table.RecordCount;
    return records;
  }

  // The foreign keys the migration made, deferrable (an earlier version
  // made them otherwise), each committed at once: the change locks its
  // table, which the other connection then could not read.
  void MakeForeignKeysDeferrable() {
    // Relations with a problem are skipped, and so are those not on the server under their name.
    for (const TPlannedRelation& relation : FPlan.Relations) {
      if (relation.Problem) continue;
      const std::string& child = FPlan.Tables[relation.Child].QuotedName;
      if (HasObject(FWrite, child, relation.Name))
        FWrite.Execute(FForms.DeferrableStatement(child, relation.Name));
    }
  }

  // Checked in this order: problems refuse the table; a table absent from the server is queued for
  // the migration; a state from an earlier version fails it without stopping the others; changed
  // fields skip it, or queue it when reloading was asked; only then is it mended. Only an error
  // while mending sets FFailed, which rolls everything back.
  void SyncTable(std::size_t i) {
    const TPlannedTable& planned = FPlan.Tables[i];
    const TRecordedTable& recorded = FRecorded[i];
    TTableReport& report = FReport.Tables[i];
    if (!planned.Problems.empty()) {
      report.Outcome = toRefused;
      report.Errors = planned.Problems;
      return;
    }
    if (!recorded.Exists) {
      FToMigrate.push_back(i);
      return;
    }
    if (!recorded.State) {
      report.Outcome = toFailed;
      report.Errors.push_back(miMigratedByEarlierVersion);
      return;
    }
    if (recorded.FieldsChanged && !FReloadChanged) {
      report.Outcome = toSkipped;
      report.Errors.push_back(miFieldListChangedSkipped);
      return;
    }
    if (recorded.FieldsChanged) {
      // Dropped at the end, made again by the migration once this
      // transaction has committed.
      FToMigrate.push_back(i);
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    FWatch.Begin(planned.Name, tsLoad, planned.RecordCount);
    try {
      Mend(planned, recorded, report);
    } catch (const std::exception& error) {
      report.Outcome = toFailed;
      report.Errors.push_back(MessageOf(error));
      FFailed = true;
    }
    FWatch.End();
    report.Seconds = SecondsSince(started);
  }

  // Brings one table in line with its file in the open transaction, then records its new state and
  // counts.
  void Mend(const TPlannedTable& planned, const TRecordedTable& recorded, TTableReport& report) {
    const std::unique_ptr<TSourceTable> table = NewSourceTable();
    OpenMigrationTable(*table, planned.Source, FSettings, FOptions.MissingMemo);
    const std::int64_t fileRecords = table->RecordCount();
    // Read on FRead, so this is the last key as committed before the sync changed anything.
    const std::int64_t lastKey =
        WholeNumber(FRead.SelectValue(FFamily.LastKeyStatement(planned.QuotedName)));
    // Records renumbered: the rows no longer match by number.
    const bool packed = fileRecords < recorded.State->FileRecords || lastKey > fileRecords;
    // Rows deleted by emptying the table, counted first so the report's Deleted includes them:
    // with 90 rows emptied and no extra rows, Deleted is 0 + 90 = 90.
    std::int64_t emptied = 0;
    if (packed) {
      emptied = WholeNumber(FWrite.SelectValue(FFamily.CountStatement(planned.QuotedName)));
      FWrite.Execute(FFamily.DeleteAllStatement(planned.QuotedName));
    }
    TTableSync sync(FWrite, planned.QuotedName, Columns(planned, recorded.Options));
    TSourceTable& walked = *table;
    // Loaded again whole, the table is read as this transaction sees it: empty.
    const TVerification verification = VerifyTable(
        *table, planned, packed ? FWrite : FRead, recorded.Options,
        [this, &walked] { return FWatch.Check(walked.Eof() ? 0 : walked.RecNo()); }, &sync);
    // No state is recorded for a stopped table; since the watch is stopped, End then rolls the
    // whole transaction back.
    if (verification.Stopped) {
      report.Outcome = toStopped;
      return;
    }
    sync.Finish();
    // Read on FWrite, so it sees the rows this transaction inserted.
    const std::int64_t last =
        WholeNumber(FWrite.SelectValue(FFamily.LastKeyStatement(planned.QuotedName)));
    // Only families that give a statement have their key sequence set from the last key.
    if (const auto sequence = FFamily.KeySequenceStatement(planned.QuotedName, last))
      FWrite.Execute(*sequence);
    // The state is recorded with the file's record count as it is now, so the next sync detects
    // packing against this count.
    FWrite.Execute(FPlan.Family->Migration()->MarkVerifiedStatement(
        planned.QuotedName, planned.Source, verification.Records, verification.FileChecksum,
        StateText(TableState(planned, fileRecords, recorded.Options, FFamily, FSettings))));
    report.Records = verification.Records;
    report.Rows = verification.Records;
    report.Checksum = verification.FileChecksum;
    report.Inserted = verification.Missing;
    report.Updated = verification.Changed;
    report.Deleted = verification.Extra + emptied;
    report.Unchanged = verification.Unchanged();
    report.Outcome = packed ? toReloaded : toSynced;
    if (packed) report.Warnings.push_back(miReloadedPacked);
  }

  // The tables new in the sources, and those whose fields changed (dropped
  // by now), migrated: every other table is settled.
  void Migrate() {
    // Every table not queued is marked settled, so the migration makes only the queued ones;
    // Resume and Empty are cleared for that run.
    TMigrationPlan plan = FPlan;
    for (std::size_t i = 0; i < plan.Tables.size(); ++i)
      plan.Tables[i].Settled =
          std::find(FToMigrate.begin(), FToMigrate.end(), i) == FToMigrate.end();
    TRunOptions options = FOptions;
    options.Resume = options.Empty = false;
    const TMigrationReport migrated = RunMigration(plan, options, FServer, FSettings, FEvents);
    for (const std::size_t i : FToMigrate) {
      const bool added = !FRecorded[i].Exists;
      TTableReport& report = FReport.Tables[i];
      report = migrated.Tables[i];
      // A table the migration matched is reported as fully inserted: with 50 rows, Inserted is 50
      // and Updated, Deleted and Unchanged are 0.
      if (report.Matched()) {
        report.Outcome = added ? toMatched : toReloaded;
        report.Inserted = report.Rows;
        report.Updated = report.Deleted = report.Unchanged = 0;
      }
      report.Warnings.push_back(added ? miAddedTableMigrated : miReloadedChanged);
    }
    FReport.Relations = migrated.Relations;
    FReport.Defaults = migrated.Defaults;
    FReport.Stopped = migrated.Stopped;
  }

  // The table's columns as a row sent gives them: the fields', the deleted
  // column's, the key column's.
  std::vector<std::string> Columns(const TPlannedTable& planned, const TRunOptions& options) const {
    // The deleted column is included only when the table's recorded options include it; the key
    // column is always last.
    std::vector<std::string> columns;
    for (const std::string& name : planned.ColumnNames)
      columns.push_back(ColumnName(FFamily, name));
    if (options.IncludeDeleted) columns.push_back(ColumnName(FFamily, kDeletedColumn));
    columns.push_back(ColumnName(FFamily, kKeyColumn));
    return columns;
  }

  // Committed when every table is in line; rolled back whole otherwise.
  void End() {
    // The commit path: queued tables that existed on the server, those whose fields changed, are
    // dropped and forgotten; new tables have nothing to drop.
    if (!FFailed && !FWatch.Stopped()) {
      // Last, once every table has been read: dropping one locks the tables
      // whose foreign keys refer to it.
      for (const std::size_t i : FToMigrate) {
        if (!FRecorded[i].Exists) continue;
        const std::string& table = FPlan.Tables[i].QuotedName;
        FWrite.Execute(FForms.DropTableStatement(table));
        FWrite.Execute(FPlan.Family->Migration()->ForgetStatement(table));
      }
      FWrite.Commit();
      FCommitted = true;
      return;
    }
    // The rollback path: synced or reloaded tables become stopped or failed with every count set
    // to -1, since none of their changes stayed; failed or stopped tables get the rollback
    // message; refused, skipped and queued tables keep their reports.
    FWrite.Rollback();
    FReport.Stopped = FWatch.Stopped();
    for (TTableReport& table : FReport.Tables) {
      if (table.Outcome == toSynced || table.Outcome == toReloaded) {
        table.Outcome = FReport.Stopped ? toStopped : toFailed;
        table.Inserted = table.Updated = table.Deleted = table.Unchanged = -1;
      } else if (table.Outcome != toFailed && table.Outcome != toStopped) {
        continue;
      }
      table.Errors.push_back(miSyncRolledBack);
    }
  }

  const TMigrationPlan& FPlan;
  const TRunOptions& FOptions;
  const TGivenOptions& FGiven;
  const bool FReloadChanged;
  const TSqlSettings& FServer;
  const TFormatSettings& FSettings;
  const TMigrationEvents& FEvents;
  const TServerFamily& FFamily;
  const TSyncForms& FForms;
  TTableWatch FWatch;
  // The rows are read on one connection, as committed, while the other
  // changes them in its transaction.
  TSqlConnection FRead;
  TSqlConnection FWrite;
  // Indexed like FPlan.Tables.
  std::vector<TRecordedTable> FRecorded;
  TMigrationReport FReport;
  // Set only by an error while mending a table; it stops the loop and forces the rollback.
  bool FFailed = false;
  // Set only after a successful commit; Migrate runs only then.
  bool FCommitted = false;
  // The tables the migration makes once the sync has committed.
  std::vector<std::size_t> FToMigrate;
};

}  // namespace

// Both checks are needed, and Sync() is called only when Migration() is not null.
bool CanSyncMigration(const TServerFamily& family) {
  return family.Migration() != nullptr && family.Migration()->Sync() != nullptr;
}

TMigrationReport SyncMigration(const TMigrationPlan& plan, const TRunOptions& options,
                               const TGivenOptions& given, bool reloadChanged,
                               const TSqlSettings& server, const TFormatSettings& settings,
                               const TMigrationEvents& events) {
  // Checked before TSyncRun is made, since its constructor dereferences Migration()->Sync().
  if (plan.Family == nullptr || !CanSyncMigration(*plan.Family))
    throw ETransferError(miNoMigrationServer);
  return TSyncRun(plan, options, given, reloadChanged, server, settings, events).Run();
}

}  // namespace varkelo
