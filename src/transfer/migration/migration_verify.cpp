// Verifying every table of an earlier migration, one after the other.
#include "transfer/migration/migration_verify.h"

#include <chrono>

#include "sql/sql_connection.h"
#include "transfer/migration/table_watch.h"
#include "transfer/tables/table_opening.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// Measured on the steady clock, so a change of the wall clock cannot skew it.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The total records across all tables, for the watch's overall progress.
std::int64_t RecordsOf(const TMigrationPlan& plan) {
  std::int64_t records = 0;
  for (const TPlannedTable& table : plan.Tables) records += table.RecordCount;
  return records;
}

// Why a recorded table cannot be compared; none when it can.
std::optional<TMessage> NotComparable(const TRecordedTable& recorded) {
  // Checked in this order, so a table absent from the server is reported as not migrated even when
  // the state table also has an entry for it.
  if (!recorded.Exists) return TMessage(miTableNotMigrated);
  if (!recorded.State) return TMessage(miMigratedByEarlierVersion);
  if (recorded.FieldsChanged) return TMessage(miFieldListChanged);
  return std::nullopt;
}

void VerifyOne(const TPlannedTable& planned, const TRecordedTable& recorded,
               TSqlConnection& connection, const TFormatSettings& settings,
               TMissingMemo missingMemo, TTableWatch& watch, TTableReport& report) {
  if (const std::optional<TMessage> why = NotComparable(recorded)) {
    // Only a table on the server with a state, which here means its fields changed, counts as
    // differing; a table missing or migrated by an earlier version counts as not migrated.
    report.Outcome = recorded.Exists && recorded.State ? toDiffers : toNotMigrated;
    report.Errors.push_back(*why);
    return;
  }
  const std::unique_ptr<TSourceTable> table = NewSourceTable();
  OpenMigrationTable(*table, planned.Source, settings, missingMemo);
  TSourceTable& walked = *table;
  // Compared with the options the state table records, not the run's, over the one connection,
  // which only reads.
  const TVerification verification =
      VerifyTable(*table, planned, connection, recorded.Options,
                  [&watch, &walked] { return watch.Check(walked.Eof() ? 0 : walked.RecNo()); });
  report.Records = verification.Records;
  report.Rows = verification.Rows;
  report.Checksum = verification.Checksum;
  report.Difference = verification.Difference;
  // Records, rows and checksum are kept, but the difference counts stay unset when stopped
  // partway.
  if (verification.Stopped) {
    report.Outcome = toStopped;
    report.Errors.push_back(miStoppedDuringVerification);
    return;
  }
  report.Missing = verification.Missing;
  report.Extra = verification.Extra;
  report.Changed = verification.Changed;
  if (verification.Matched) {
    report.Outcome = toMatched;
    return;
  }
  report.Outcome = toDiffers;
  if (verification.Difference) report.Errors.push_back(verification.Difference->Text);
  report.Errors.push_back(
      {miDifferenceCounts, {verification.Missing, verification.Extra, verification.Changed}});
}

}  // namespace

// Unlike the sync, one table's failure does not end the run: it is reported and the next table is
// verified; after a stop, every remaining table is reported as not started.
TMigrationReport VerifyMigration(const TMigrationPlan& plan, const TRunOptions& options,
                                 const TGivenOptions& given, const TSqlSettings& server,
                                 const TFormatSettings& settings, const TMigrationEvents& events) {
  if (plan.Family == nullptr || plan.Family->Migration() == nullptr)
    throw ETransferError(miNoMigrationServer);
  const auto start = std::chrono::steady_clock::now();
  TSqlConnection connection;
  connection.SetSettings(server);
  const std::vector<TRecordedTable> recorded =
      ReadRecordedTables(connection, plan, options, given, settings);
  TMigrationReport report;
  report.Warnings = plan.Warnings;
  for (TMessage& gone : GoneTables(connection, plan)) report.Warnings.push_back(std::move(gone));
  TTableWatch watch(events, plan.Tables.size(), RecordsOf(plan));
  for (std::size_t i = 0; i < plan.Tables.size(); ++i) {
    const TPlannedTable& planned = plan.Tables[i];
    TTableReport& table = report.Tables.emplace_back();
    table.Table = planned.Name;
    table.Source = planned.Source;
    table.Warnings = planned.Warnings;
    if (!planned.Problems.empty()) {
      table.Outcome = toRefused;
      table.Errors = planned.Problems;
      continue;
    }
    if (watch.Stopped()) {
      table.Outcome = toStopped;
      table.Errors.push_back(miNotStarted);
      continue;
    }
    const auto started = std::chrono::steady_clock::now();
    watch.Begin(planned.Name, tsVerify, planned.RecordCount);
    try {
      VerifyOne(planned, recorded[i], connection, settings, options.MissingMemo, watch, table);
    } catch (const std::exception& error) {
      table.Outcome = toFailed;
      table.Errors.push_back(MessageOf(error));
    }
    watch.End();
    // With one phase only, the verification time is the table's whole time.
    table.Seconds = table.VerifySeconds = SecondsSince(started);
  }
  connection.Disconnect();
  report.Stopped = watch.Stopped();
  report.Seconds = SecondsSince(start);
  return report;
}

}  // namespace varkelo
