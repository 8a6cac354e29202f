// The batch mode over the family's bulk load: each transaction's records go
// as one load, which the server stores whole or not at all. Rows stream to
// the server while the next ones are read, and a transaction's copy is
// ended without waiting: its result is read when the next transaction's
// first rows are ready to go (the connection takes one statement at a
// time), or at the end. When a copy fails, nothing of it stayed: the keys
// its rows drew are given back and its records are replayed as the exact
// mode's INSERTs, one at a time, up to the failing one, so the server ends
// as in the exact mode and the error is that statement's own. The INSERTs are read back from the
// rows, to be told and to be replayed.
#include <algorithm>

#include "sql/core/copy_text.h"
#include "transfer/run/insert_statement.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

// Rows gathered before they go to the server: enough for one send to be
// worth it, little enough for the server to work while the next are read.
constexpr std::size_t kStreamChunk = 64 * 1024;

std::vector<std::string> ColumnNames(const std::vector<TLoadColumn>& columns) {
  std::vector<std::string> names;
  for (const TLoadColumn& column : columns) names.push_back(column.Name);
  return names;
}

// The rows of one transaction and where each ends.
struct TTransactionRows {
  std::string Text;
  std::vector<std::size_t> Ends;

  void Clear() {
    Text.clear();
    Ends.clear();
  }
};

class TCopyBatchStrategy final : public TCopyRowStrategy {
 public:
  TCopyBatchStrategy(const TRunTarget& target, std::string_view table,
                     const std::vector<TLoadColumn>& columns, std::size_t batchSize)
      : FTarget(target),
        FBulk(*target.Family.BulkLoad()),
        FTable(table),
        FInsert(table, ColumnNames(columns)),
        FCopyStatement(FBulk.LoadStatement(table, columns, false)),
        FColumns(columns),
        FBatchSize(batchSize) {}

  std::string& RowText() override { return FRows.Text; }
  void RowAdded() override {
    const std::size_t start = FRows.Ends.empty() ? 0 : FRows.Ends.back();
    FRows.Ends.push_back(FRows.Text.size());
    if (FTarget.Events.OnStatement) FTarget.Tell(skInsert, InsertOf(FRows, start));
    if (FRows.Ends.size() >= FBatchSize)
      EndTransaction();
    else if (!FFailed && FRows.Text.size() - FSent >= kStreamChunk)
      Stream();
  }
  // The transaction sent is settled; the gathered records are dropped, and
  // an open copy with them, of which the server keeps nothing.
  void Abandon() override {
    Settle();
    FCopy.reset();
    ClearRows();
  }
  void Flush() override {
    EndTransaction();
    Settle();
  }

 private:
  // Sends the rows not sent yet, the copy begun first (once the transaction
  // before is settled, whose failure raises here); a copy the server refuses
  // fails the transaction, which is replayed at its end.
  void Stream() {
    if (!FCopy) Settle();
    try {
      if (!FCopy) FCopy = FTarget.Connection.BeginCopy(FCopyStatement);
      FCopy->AddRows(std::string_view(FRows.Text).substr(FSent));
      FSent = FRows.Text.size();
    } catch (const ESqlError&) {
      FFailed = true;
      FCopy.reset();
    }
  }
  // All the transaction's records are read: its copy ends, and the server
  // settles it while the next are read.
  void EndTransaction() {
    if (FRows.Ends.empty()) return;
    if (!FFailed) Stream();
    if (!FFailed) {
      try {
        FCopy->End();
        FSentCopy = std::move(FCopy);
        std::swap(FSentRows, FRows);
        ClearRows();
        return;
      } catch (const ESqlError&) {
        FCopy.reset();
      }
    }
    Replay(FRows);
    ClearRows();
  }
  // The result of the transaction sent: counted, or replayed.
  void Settle() {
    if (!FSentCopy) return;
    try {
      FSentCopy->Finish();
      FSentCopy.reset();
      FTarget.Result.Records += static_cast<std::int64_t>(FSentRows.Ends.size());
      FTarget.Progress(FTarget.Result.Records);
    } catch (const ESqlError&) {
      FSentCopy.reset();
      Replay(FSentRows);
    }
    FSentRows.Clear();
  }
  // One at a time: the records before the failing one stay as in the exact
  // mode, and the failing one raises its own error.
  void Replay(const TTransactionRows& rows) {
    FTarget.GiveBackKeys(FTable);
    std::size_t start = 0;
    for (const std::size_t end : rows.Ends) {
      FTarget.ExecuteOne(InsertOf(rows, start));
      start = end;
    }
  }
  void ClearRows() {
    FRows.Clear();
    FSent = 0;
    FFailed = false;
  }
  // The exact mode's INSERT of the row that starts at `start`.
  std::string InsertOf(const TTransactionRows& rows, std::size_t start) {
    const std::size_t end = *std::upper_bound(rows.Ends.begin(), rows.Ends.end(), start);
    SplitCopyRow(std::string_view(rows.Text).substr(start, end - 1 - start), FValues);
    FLiterals.resize(FValues.size());
    for (std::size_t i = 0; i < FValues.size(); ++i) {
      if (!FValues[i]) {
        FLiterals[i] = "NULL";
        continue;
      }
      FLiterals[i] = i < FColumns.size() ? FBulk.RowValueLiteral(*FValues[i], FColumns[i])
                                         : FBulk.RowValueLiteral(*FValues[i], {});
    }
    return FInsert.Text(FLiterals);
  }

  const TRunTarget& FTarget;
  const TBulkLoadForms& FBulk;
  const std::string FTable;
  const TInsertStatement FInsert;
  const std::string FCopyStatement;
  const std::vector<TLoadColumn> FColumns;
  const std::size_t FBatchSize;
  // The transaction being read, how much of it went to its open copy, and
  // whether the server refused that copy already.
  TTransactionRows FRows;
  std::size_t FSent = 0;
  std::unique_ptr<TSqlCopyIn> FCopy;
  bool FFailed = false;
  // The transaction whose copy has ended and whose result is still to read.
  TTransactionRows FSentRows;
  std::unique_ptr<TSqlCopyIn> FSentCopy;
  std::vector<std::optional<std::string>> FValues;
  std::vector<std::string> FLiterals;
};

}  // namespace

std::unique_ptr<TCopyRowStrategy> MakeCopyBatchStrategy(const TRunTarget& target,
                                                        std::string_view table,
                                                        const std::vector<TLoadColumn>& columns,
                                                        std::size_t batchSize) {
  return std::make_unique<TCopyBatchStrategy>(target, table, columns,
                                              std::max<std::size_t>(batchSize, 1));
}

}  // namespace varkelo
