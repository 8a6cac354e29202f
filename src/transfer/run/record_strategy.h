// What each copy mode does with the records that the run's one record loop
// reads: the exact mode sends each record's INSERT by itself, the batch mode
// gathers them into transactions, the copy mode streams them through COPY.
// The loop reads a record's values, hands them to the strategy and moves on;
// between records it may stop the run, and the strategy then drops what it
// gathered and has not sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_connection.h"
#include "transfer/run/copy_run.h"

namespace varkelo {

// What the strategies share: where statements go, who is told, what counts.
struct TRunTarget {
  TSqlConnection& Connection;
  const TCopyRunEvents& Events;
  TCopyRunResult& Result;
  // N of the progress: the source's record count when the run started.
  std::int64_t Total;
  TSqlDialect Dialect;

  void Tell(TStatementKind kind, const std::string& statement) const {
    if (Events.OnStatement) Events.OnStatement(kind, statement);
  }
  // `done` counts this run's records; the progress counts the resumed too.
  void Progress(std::int64_t done) const {
    if (Events.OnProgress) Events.OnProgress(Result.Resumed + done, Total);
  }
  // One statement committed by itself, counted and reported.
  void ExecuteOne(const std::string& statement) const;
};

class TRecordStrategy {
 public:
  virtual ~TRecordStrategy() = default;
  // Whether the loop reads the values as quoted literals or as plain texts.
  virtual bool QuotedValues() const = 0;
  // Nothing is committed before the last record: a failure leaves nothing.
  virtual bool AllOrNothing() const { return false; }
  // The run stops: what was read and not sent is dropped.
  virtual void Abandon() {}
  // The current record's values, one per field; the strategy may take them.
  // Quoted values carry NULL themselves; texts come with `absent` marking
  // the values that are none.
  virtual void Add(std::vector<std::string>& values, const std::vector<bool>& absent) = 0;
  // Sends what is waiting: a failure on the source side still sends the
  // records read before it, as the exact mode would have.
  virtual void Flush() = 0;
  // The loop reached the last record.
  virtual void Finish() { Flush(); }
};

std::unique_ptr<TRecordStrategy> MakeExactStrategy(const TRunTarget& target, std::string_view table,
                                                   const std::vector<std::string>& fieldNames);

// Prepared multi-row INSERTs where the server prepares statements and the
// values are never NULL (`prepare`), literal INSERTs sent as one unit elsewhere.
std::unique_ptr<TRecordStrategy> MakeBatchStrategy(const TRunTarget& target, std::string_view table,
                                                   const std::vector<std::string>& fieldNames,
                                                   std::size_t batchSize, bool prepare = true);

// `numberRows`: each row goes in with its number 1..n in the key column.
// Progress is told every `reportEvery` rows; Finish sets the stored count.
std::unique_ptr<TRecordStrategy> MakeCopyInStrategy(const TRunTarget& target,
                                                    std::string_view table,
                                                    const std::vector<std::string>& fieldNames,
                                                    bool numberRows, std::size_t reportEvery);

}  // namespace varkelo
