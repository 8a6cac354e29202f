// What a migration did, table by table, with the relations and default
// values of its containers and the warnings of its sources: the command
// prints it as a table and, on request, writes it as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transfer/messages/message_catalogue.h"
#include "transfer/migration/table_verification.h"

namespace varkelo {

enum TTableOutcome {
  // Loaded and verified: the server holds what the file does.
  toMatched,
  // Loaded, but the verification found a difference.
  toDiffers,
  // A step failed; Errors say which and where.
  toFailed,
  // Stopped on request (or by another table's failure under fail-fast).
  toStopped,
  // The plan could not take it: it was never opened.
  toRefused,
  // Verified by an earlier run of the migration, and left as it is.
  toVerifiedBefore,
  // A later verification: the table is not on the server, or its rows
  // cannot be read as the migration sent them.
  toNotMigrated,
  // A sync brought the rows in line with the file, changing them where
  // they differed, or loaded them again whole.
  toSynced,
  toReloaded,
  // A sync left the table as it is (its fields changed).
  toSkipped,
};

struct TTableReport {
  std::string Table;
  std::string Source;
  TTableOutcome Outcome = toFailed;
  // -1 while unknown.
  std::int64_t Records = -1;
  std::int64_t Rows = -1;
  std::string Checksum;
  // The whole table's time, and the load's and the verification's shares of it.
  double Seconds = 0;
  double LoadSeconds = 0;
  double VerifySeconds = 0;
  // The primary key's columns, as the statement gave them.
  std::string PrimaryKey;
  std::vector<TMessage> Errors;
  std::vector<TMessage> Warnings;
  std::optional<TDifference> Difference;
  // Rows the verification found missing, extra and changed; -1 when not compared.
  std::int64_t Missing = -1;
  std::int64_t Extra = -1;
  std::int64_t Changed = -1;
  // What a sync did; -1 when it did not run.
  std::int64_t Inserted = -1;
  std::int64_t Updated = -1;
  std::int64_t Deleted = -1;
  std::int64_t Unchanged = -1;

  bool Matched() const {
    return Outcome == toMatched || Outcome == toVerifiedBefore || Outcome == toSynced ||
           Outcome == toReloaded;
  }
  // The rows are on the server, whether or not they match.
  bool Arrived() const { return Outcome == toMatched || Outcome == toDiffers || Matched(); }
};

struct TRelationReport {
  std::string Description;
  bool Created = false;
  // Made by an earlier run.
  bool Existed = false;
  // Child rows without a parent; -1 when not counted.
  std::int64_t Orphans = -1;
  std::optional<TMessage> Problem;
};

struct TDefaultReport {
  std::string Table;
  std::string Column;
  std::string Expression;
  bool Applied = false;
  std::optional<TMessage> Problem;
};

struct TMigrationReport {
  std::vector<TTableReport> Tables;
  std::vector<TRelationReport> Relations;
  std::vector<TDefaultReport> Defaults;
  std::vector<TMessage> Warnings;
  bool Stopped = false;
  double Seconds = 0;

  bool AllMatched() const;
};

// The report as one JSON object, its texts in the catalogue's language.
std::string MigrationReportJson(const TMigrationReport& report, const TMessageCatalogue& messages);

// The outcome's word in the JSON report.
std::string_view OutcomeText(TTableOutcome outcome);

}  // namespace varkelo
