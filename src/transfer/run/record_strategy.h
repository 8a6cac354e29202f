// What each copy mode does with the records that the run's one record loop
// reads: the exact mode sends each record's INSERT by itself, the batch mode
// gathers them into transactions (one bulk load each where the server family
// has one, INSERTs elsewhere), the copy mode streams them through one bulk load. The loop reads a
// record in the form its strategy takes (literals, or a row of COPY text),
// hands it over and moves on; between records it may stop the run, and the
// strategy then drops what it gathered and has not sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/families/bulk_load_forms.h"
#include "sql/sql_connection.h"
#include "transfer/run/copy_run.h"

namespace varkelo {

// What the strategies share: where statements go, who is told, what counts.
struct TRunTarget {
  TSqlConnection& Connection;
  // The connection's.
  const TServerFamily& Family;
  const TCopyRunEvents& Events;
  TCopyRunResult& Result;
  // N of the progress: the source's record count when the run started.
  std::int64_t Total;

  void Tell(TStatementKind kind, const std::string& statement) const {
    if (Events.OnStatement) Events.OnStatement(kind, statement);
  }
  // `done` counts this run's records; the progress counts the resumed too.
  void Progress(std::int64_t done) const {
    if (Events.OnProgress) Events.OnProgress(Result.Resumed + done, Total);
  }
  // One statement committed by itself, counted and reported.
  void ExecuteOne(const std::string& statement) const;
  // A rolled-back transaction does not give back the keys its rows drew
  // from the key's sequence: set back to the highest key stored, the
  // sequence gives replayed rows the keys one statement at a time would have
  // given them. A table without the key column or its sequence is left as it is.
  void GiveBackKeys(std::string_view table) const;
};

class TRecordStrategy {
 public:
  virtual ~TRecordStrategy() = default;
  // Nothing is committed before the last record: a failure leaves nothing.
  virtual bool AllOrNothing() const { return false; }
  // The run stops: what was read and not sent is dropped.
  virtual void Abandon() {}
  // Sends what is waiting: a failure on the source side still sends the
  // records read before it, as the exact mode would have.
  virtual void Flush() = 0;
  // The loop reached the last record.
  virtual void Finish() { Flush(); }
};

// Strategies that send statements carrying each record's values as literals.
class TLiteralStrategy : public TRecordStrategy {
 public:
  // The current record's literals, one per field (NULL for an absent value);
  // the strategy may take them.
  virtual void Add(std::vector<std::string>& literals) = 0;
};

// Strategies that stream records as rows of COPY text (sql/core/copy_text.h)
// through the family's bulk load.
class TCopyRowStrategy : public TRecordStrategy {
 public:
  // Where the current record's row is to be appended; RowAdded follows
  // once it is there.
  virtual std::string& RowText() = 0;
  virtual void RowAdded() = 0;
};

std::unique_ptr<TLiteralStrategy> MakeExactStrategy(const TRunTarget& target,
                                                    std::string_view table,
                                                    const std::vector<std::string>& fieldNames);

// INSERTs sent as one unit per transaction: the batch mode where the family
// has no bulk load or it cannot carry the rows (a table of no fields).
std::unique_ptr<TLiteralStrategy> MakeLiteralBatchStrategy(
    const TRunTarget& target, std::string_view table, const std::vector<std::string>& fieldNames,
    std::size_t batchSize);

// The copy mode where the server refuses the family's bulk load: INSERTs of
// many rows each, inside the run's one transaction.
std::unique_ptr<TLiteralStrategy> MakeMultiRowInsertStrategy(
    const TRunTarget& target, std::string_view table, const std::vector<std::string>& fieldNames);

// The batch mode over the bulk load: one load per transaction. The rows are
// read back into the exact mode's INSERTs, to be told and to replay a failed
// transaction.
std::unique_ptr<TCopyRowStrategy> MakeCopyBatchStrategy(const TRunTarget& target,
                                                        std::string_view table,
                                                        const std::vector<TLoadColumn>& columns,
                                                        std::size_t batchSize);

// `numberRows`: each row goes in with its number 1..n in the key column.
// `freeze`: the table was created or emptied in this transaction, so its rows
// can go in frozen: nobody else sees them before the commit, and whatever
// reads them first (the key's build, an index, a query) finds nothing to
// mark on them.
// Progress is told every `reportEvery` rows; Finish sets the stored count.
std::unique_ptr<TCopyRowStrategy> MakeCopyInStrategy(const TRunTarget& target,
                                                     std::string_view table,
                                                     const std::vector<TLoadColumn>& columns,
                                                     bool numberRows, bool freeze,
                                                     std::size_t reportEvery);

}  // namespace varkelo
