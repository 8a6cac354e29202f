// The migration's run: looking, preparing, the jobs' threads, then the
// relations and defaults.
#include "transfer/migration/migration.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "sql/core/sql_lines.h"
#include "sql/families/migration_forms.h"
#include "sql/sql_connection.h"
#include "transfer/migration/table_keys.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

std::int64_t WholeNumber(const std::string& text) {
  std::int64_t number = -1;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

class TMigrationRun {
 public:
  // The references are kept, not copied, so the plan, options, settings and events must outlive
  // the run. The report gets one table report per planned table, in plan order, so an index i
  // means the same table in FPlan.Tables, FReport.Tables and FExists.
  TMigrationRun(const TMigrationPlan& plan, const TRunOptions& options, const TSqlSettings& server,
                const TFormatSettings& settings, const TMigrationEvents& events)
      : FPlan(plan),
        FOptions(options),
        FServer(server),
        FSettings(settings),
        FEvents(events),
        FFamily(*plan.Family),
        FForms(*plan.Family->Migration()),
        FExists(plan.Tables.size(), false) {
    FControl.SetSettings(server);
    FReport.Warnings = plan.Warnings;
    // Only a warning here: Load clamps the number of threads to MostJobs itself.
    if (options.Jobs > FForms.MostJobs())
      FReport.Warnings.push_back({miJobsLimited, {FFamily.Name()}});
    for (const TPlannedTable& table : plan.Tables) {
      TTableReport& report = FReport.Tables.emplace_back();
      report.Table = table.Name;
      report.Source = table.Source;
      report.Warnings = table.Warnings;
    }
  }

  // Meant to be called once: the report is moved out at the end. Relations and defaults are
  // skipped once FStop was set, whether by ShouldStop or by FailFast, since some tables never
  // loaded.
  TMigrationReport Run() {
    const auto start = std::chrono::steady_clock::now();
    Look();
    Prepare();
    Load();
    if (!FReport.Stopped) {
      if (FOptions.ForeignKeys) Relations();
      Defaults();
    }
    FControl.Disconnect();
    FReport.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::move(FReport);
  }

 private:
  // --- Before anything is sent.
  void Look() {
    // Collects the quoted names of tables already on the server that the plan does not mark
    // Settled, joined by ", ", for example "a, b". Tables with problems are not asked about, and
    // FExists stays false for them.
    std::string existing;
    for (std::size_t i = 0; i < FPlan.Tables.size(); ++i) {
      const TPlannedTable& table = FPlan.Tables[i];
      if (!table.Problems.empty()) continue;
      FExists[i] = FControl.TableExists(table.QuotedName);
      if (FExists[i] && !table.Settled)
        existing += (existing.empty() ? "" : ", ") + table.QuotedName;
    }
    // Resume or Empty accepts existing tables. Without either, the run stops here: only existence
    // queries have reached the server so far.
    if (!existing.empty() && !FOptions.Resume && !FOptions.Empty)
      throw ETransferError({miTablesExist, {existing}});
  }

  // --- The state table, the emptying, the creation.
  void Prepare() {
    // The state table statements run before any table is checked, because VerifiedStatement and
    // ForgetStatement below read and write that table.
    for (const std::string_view statement : FForms.StateTableStatements())
      FControl.Execute(std::string(statement));
    for (std::size_t i = 0; i < FPlan.Tables.size(); ++i) {
      const TPlannedTable& table = FPlan.Tables[i];
      TTableReport& report = FReport.Tables[i];
      if (!table.Problems.empty()) {
        report.Outcome = toRefused;
        report.Errors = table.Problems;
        continue;
      }
      // A table is skipped only when it exists, and either Resume is on and the state table has a
      // record for it, or the plan marks it Settled. A Settled table with no state record gets -1
      // Records, since WholeNumber of an empty string returns -1.
      if ((FOptions.Resume || table.Settled) && FExists[i]) {
        const std::string records =
            FControl.SelectValue(FForms.VerifiedStatement(table.QuotedName, table.Source));
        if (table.Settled || !records.empty()) {
          report.Outcome = toVerifiedBefore;
          report.Records = WholeNumber(records);
          report.Rows = WholeNumber(FControl.SelectValue(FFamily.CountStatement(table.QuotedName)));
          continue;
        }
      }
      // Every table that will be loaded has its state record cleared through ForgetStatement
      // before it is queued.
      FControl.Execute(FForms.ForgetStatement(table.QuotedName));
      FQueue.push_back(i);
    }
    // Keys are dropped before any emptying, so deleting rows is not refused by constraints from an
    // earlier run.
    DropForeignKeys();
    if (FOptions.Empty) {
      std::set<std::size_t> emptied;
      for (const std::size_t i : FQueue) Empty(i, emptied);
    }
    // Tables that exist are kept as they are. New ones are created here, and a failed creation
    // drops the table from the queue with toFailed, so after this step FQueue holds only tables
    // present on the server.
    std::vector<std::size_t> created;
    for (const std::size_t i : FQueue) {
      if (FExists[i] || Create(i)) created.push_back(i);
    }
    FQueue = std::move(created);
  }

  // The foreign keys an earlier run made on the tables to load: they would
  // refuse a child's rows loaded before its parent's. The relations make
  // them again once every table is in.
  void DropForeignKeys() {
    // Families that declare keys at creation put them in the table scripts, so there is nothing
    // separate to drop.
    if (FForms.DeclaresKeysAtCreation()) return;
    const auto queued = [this](std::size_t table) {
      return std::find(FQueue.begin(), FQueue.end(), table) != FQueue.end();
    };
    for (const TPlannedRelation& relation : FPlan.Relations) {
      // Relations with a problem never became keys, and a child that is not on the server holds
      // none. Only keys touching a queued table, as child or parent, are looked up by name and
      // dropped.
      if (relation.Problem || !FExists[relation.Child]) continue;
      if (!queued(relation.Child) && !queued(relation.Parent)) continue;
      const std::string& child = FPlan.Tables[relation.Child].QuotedName;
      if (HasObject(FControl, child, relation.Name))
        FControl.Execute(FForms.DropConstraintStatement(child, relation.Name));
    }
  }

  // Children first: a foreign key between them that the migration did not
  // make would refuse a parent's rows going first.
  void Empty(std::size_t table, std::set<std::size_t>& emptied) {
    // Inserting before recursing marks the table as visited, so a relation cycle ends, and a child
    // shared by two parents is emptied once. A child that is not queued is still visited, so its
    // own children are reached, but it is not deleted.
    if (!emptied.insert(table).second) return;
    for (const TPlannedRelation& relation : FPlan.Relations)
      if (!relation.Problem && relation.Parent == table) Empty(relation.Child, emptied);
    if (!FExists[table] || std::find(FQueue.begin(), FQueue.end(), table) == FQueue.end()) return;
    FControl.Execute(FFamily.DeleteAllStatement(FPlan.Tables[table].QuotedName));
  }

  // Only ESqlError becomes a table failure. Any other exception leaves Prepare and the run.
  bool Create(std::size_t i) {
    try {
      FControl.Execute(StatementText(FPlan.Tables[i].Script));
      return true;
    } catch (const ESqlError& error) {
      FReport.Tables[i].Outcome = toFailed;
      FReport.Tables[i].Errors.push_back({miTableNotCreated, {error.Message()}});
      return false;
    }
  }

  // --- The jobs.
  void Load() {
    // Largest first, by file bytes. The sort is stable, so tables of equal size keep plan order:
    // bytes 10, 50, 50 give the two 50s in plan order, then the 10.
    std::stable_sort(FQueue.begin(), FQueue.end(), [this](std::size_t a, std::size_t b) {
      return FPlan.Tables[a].Bytes > FPlan.Tables[b].Bytes;
    });
    for (const std::size_t i : FQueue) FRecordsTotal += FPlan.Tables[i].RecordCount;
    // At least one job, at most MostJobs and at most one per table. For example, Jobs 8, MostJobs
    // 4 and 3 tables give 3 jobs. An empty queue gives 0: no thread starts, and Watch returns at
    // once because FActive is 0.
    const std::size_t jobs =
        std::min({std::max<std::size_t>(FOptions.Jobs, 1), FForms.MostJobs(), FQueue.size()});
    FProgress = std::vector<TJobProgress>(jobs);
    FCurrent.assign(jobs, std::nullopt);
    FActive = jobs;
    {
      std::vector<std::jthread> threads;
      for (std::size_t job = 0; job < jobs; ++job) threads.emplace_back([this, job] { Work(job); });
      Watch();
    }
    // Tables from FNext onward were never taken by a job, which only happens after a stop.
    for (std::size_t next = FNext; next < FQueue.size(); ++next) {
      TTableReport& report = FReport.Tables[FQueue[next]];
      report.Outcome = toStopped;
      report.Errors.push_back(miNotStarted);
    }
    FReport.Stopped = FStop;
  }

  // The caller's thread while the jobs run: stop requests and progress.
  void Watch() {
    // The mutex is released around the callbacks so jobs are not held up by the caller's code.
    // Snapshot also locks FMutex itself, and std::mutex cannot be locked twice by one thread.
    std::unique_lock lock(FMutex);
    while (FActive > 0) {
      FChanged.wait_for(lock, kProgressInterval);
      lock.unlock();
      if (FEvents.ShouldStop && FEvents.ShouldStop()) FStop = true;
      if (FEvents.OnProgress) FEvents.OnProgress(Snapshot());
      lock.lock();
    }
  }

  // RecordsDone counts finished tables at their full RecordCount, plus each table in flight at its
  // Done, capped at its count. For example, 1000 finished and 250 done of a 200-record table gives
  // 1200.
  TMigrationProgress Snapshot() {
    const std::lock_guard lock(FMutex);
    TMigrationProgress progress;
    progress.Tables = FQueue.size();
    progress.TablesDone = FTablesDone;
    progress.RecordsTotal = FRecordsTotal;
    progress.RecordsDone = FRecordsFinished;
    for (std::size_t job = 0; job < FCurrent.size(); ++job) {
      if (!FCurrent[job]) continue;
      const TPlannedTable& table = FPlan.Tables[*FCurrent[job]];
      const std::int64_t done = FProgress[job].Done;
      progress.InFlight.push_back({table.Name, FProgress[job].Step, done, table.RecordCount});
      progress.RecordsDone += std::min(done, table.RecordCount);
    }
    return progress;
  }

  // Each job has its own connection with the family's load settings. The stop callback reads FStop
  // directly, which is why FStop is atomic and needs no lock.
  void Work(std::size_t job) {
    TSqlConnection connection;
    connection.SetSettings(FServer);
    for (const std::string_view setting : FForms.LoadSettings())
      connection.Execute(std::string(setting));
    const TTableJob tableJob{FOptions, FSettings, [this] { return FStop.load(); },
                             FEvents.BeforeVerification};
    while (true) {
      std::size_t index = 0;
      {
        const std::lock_guard lock(FMutex);
        // The next table is taken, and its progress reset, under the lock, so no two jobs take the
        // same index and Snapshot never sees a stale Done for a new table.
        if (FStop || FNext == FQueue.size()) break;
        index = FQueue[FNext++];
        FCurrent[job] = index;
        FProgress[job].Done = 0;
        FProgress[job].Step = tsLoad;
      }
      // The load itself runs without the lock. AfterTable is also called before the report is
      // stored, so it runs on this thread without FMutex.
      TTableReport report = Migrate(index, connection, tableJob, FProgress[job]);
      if (FEvents.AfterTable) FEvents.AfterTable(index, report);
      {
        const std::lock_guard lock(FMutex);
        // A table whose verification differs counts as failed for FailFast.
        const bool failed = report.Outcome == toFailed || report.Outcome == toDiffers;
        FReport.Tables[index] = std::move(report);
        FCurrent[job].reset();
        ++FTablesDone;
        FRecordsFinished += FPlan.Tables[index].RecordCount;
        if (failed && FOptions.FailFast) FStop = true;
      }
      // Wakes Watch so finished tables are reported without waiting for the interval.
      FChanged.notify_all();
    }
    connection.Disconnect();
    {
      const std::lock_guard lock(FMutex);
      // The last job to reach zero ends Watch's loop. The notify after it wakes Watch right away.
      --FActive;
    }
    FChanged.notify_all();
  }

  TTableReport Migrate(std::size_t index, TSqlConnection& connection, const TTableJob& job,
                       TJobProgress& progress) {
    try {
      // The last argument is true when this run created the table, and false when it existed
      // before.
      return MigrateTable(FPlan.Tables[index], connection, job, progress, !FExists[index]);
    } catch (...) {
      // MigrateTable reports every failure of its own; this is the rest.
      TTableReport report = FReport.Tables[index];
      report.Outcome = toFailed;
      report.Errors.push_back(miUnexpectedError);
      return report;
    }
  }

  // --- Once every table has arrived.
  void Relations() {
    // One report per planned relation, in plan order, including those that cannot become keys.
    for (const TPlannedRelation& relation : FPlan.Relations) {
      TRelationReport& report = FReport.Relations.emplace_back();
      report.Description = relation.Description;
      if (relation.Problem) {
        report.Problem = relation.Problem;
        continue;
      }
      const TForeignKey key = ForeignKeyOf(FPlan, relation);
      // The child is checked before the parent, and only the first table that did not arrive is
      // named.
      for (const std::size_t i : {relation.Child, relation.Parent})
        if (!report.Problem && !FReport.Tables[i].Arrived())
          report.Problem = TMessage(miTableNotArrived, {FPlan.Tables[i].Name});
      if (report.Problem) continue;
      try {
        if (FForms.DeclaresKeysAtCreation()) {
          DeclaredRelation(report, key, FExists[relation.Child]);
          continue;
        }
        // An existing constraint of that name is kept, so a resumed run does not add the key
        // twice.
        if (HasObject(FControl, key.Child, key.Name)) {
          report.Existed = true;
          continue;
        }
        report.Orphans = WholeNumber(FControl.SelectValue(FForms.OrphanCountStatement(key)));
        // For example, 3 child rows without a parent row leave the key out and report 3 orphans.
        if (report.Orphans > 0) {
          report.Problem = TMessage(miOrphanRows, {report.Orphans});
          continue;
        }
        FControl.Execute(FForms.AddForeignKeyStatement(key));
        report.Created = true;
      } catch (const ESqlError& error) {
        report.Problem = TMessage::Verbatim(error.Message());
      }
    }
  }

  // A foreign key the child's script declared: whether its rows hold it.
  void DeclaredRelation(TRelationReport& report, const TForeignKey& key, bool existed) {
    // The key is already part of the child's table. Existed means the table was there before this
    // run, so an earlier run's script declared it.
    report.Orphans = WholeNumber(FControl.SelectValue(FForms.OrphanCountStatement(key)));
    if (report.Orphans > 0)
      report.Problem = TMessage(miOrphanRowsDeclared, {report.Orphans});
    else if (existed)
      report.Existed = true;
    else
      report.Created = true;
  }

  void Defaults() {
    for (std::size_t i = 0; i < FPlan.Tables.size(); ++i) {
      const TPlannedTable& table = FPlan.Tables[i];
      // Only tables that arrived get defaults. A table that failed or was stopped is left out.
      if (!FReport.Tables[i].Arrived()) continue;
      for (const TPlannedDefault& value : table.Defaults) {
        TDefaultReport& report = FReport.Defaults.emplace_back();
        report.Table = table.Name;
        report.Column = value.Column;
        report.Expression = value.Expression;
        if (!value.Value) {
          report.Problem = miNoServerDefault;
          continue;
        }
        // Declared by the table's script.
        if (FForms.DeclaresKeysAtCreation()) {
          report.Applied = true;
          continue;
        }
        try {
          FControl.Execute(
              FForms.ColumnDefaultStatement(table.QuotedName, value.QuotedColumn, *value.Value));
          report.Applied = true;
        } catch (const ESqlError& error) {
          report.Problem = TMessage::Verbatim(error.Message());
        }
      }
    }
  }

  const TMigrationPlan& FPlan;
  const TRunOptions& FOptions;
  const TSqlSettings& FServer;
  const TFormatSettings& FSettings;
  const TMigrationEvents& FEvents;
  const TServerFamily& FFamily;
  const TMigrationForms& FForms;
  // The caller's connection, used only from the thread that calls Run. Each job opens its own.
  TSqlConnection FControl;
  TMigrationReport FReport;
  // Parallel to the plan's tables.
  std::vector<bool> FExists;
  // The tables to load, in loading order.
  std::vector<std::size_t> FQueue;

  // Shared with the jobs: FStop alone without the mutex.
  std::atomic<bool> FStop = false;
  std::mutex FMutex;
  std::condition_variable FChanged;
  // Index in FQueue of the next table to hand out. Tables before it have been taken.
  std::size_t FNext = 0;
  // Jobs still running. Watch loops until it is zero.
  std::size_t FActive = 0;
  std::size_t FTablesDone = 0;
  std::int64_t FRecordsFinished = 0;
  std::int64_t FRecordsTotal = 0;
  // Both are indexed by job. FCurrent is empty while a job holds no table.
  std::vector<TJobProgress> FProgress;
  std::vector<std::optional<std::size_t>> FCurrent;
};

}  // namespace

TMigrationReport RunMigration(const TMigrationPlan& plan, const TRunOptions& options,
                              const TSqlSettings& server, const TFormatSettings& settings,
                              const TMigrationEvents& events) {
  // Checked before a run is built, since the constructor dereferences the family and its migration
  // forms.
  if (plan.Family == nullptr || plan.Family->Migration() == nullptr)
    throw ETransferError(miNoMigrationServer);
  if (plan.Refusal) throw ETransferError(*plan.Refusal);
  return TMigrationRun(plan, options, server, settings, events).Run();
}

}  // namespace varkelo
