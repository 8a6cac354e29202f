// The batch mode on PostgreSQL: each transaction's records go as one COPY
// ... FROM STDIN, which the server stores whole or not at all. Rows stream to
// the server while the next ones are read, and the transaction ends with its
// copy. When a copy fails, nothing of it stayed: its records are replayed as
// the exact mode's INSERTs, one at a time, up to the failing one, so the
// server ends as in the exact mode and the error is that statement's own.
// The INSERTs are read back from the rows, to be told and to be replayed.
#include <algorithm>

#include "sql/core/copy_text.h"
#include "sql/core/sql_dialect.h"
#include "sql/server_statements.h"
#include "transfer/run/insert_statement.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

// Rows gathered before they go to the server: enough for one send to be
// worth it, little enough for the server to work while the next are read.
constexpr std::size_t kStreamChunk = 64 * 1024;

class TCopyBatchStrategy final : public TCopyRowStrategy {
 public:
  TCopyBatchStrategy(const TRunTarget& target, std::string_view table,
                     const std::vector<std::string>& fieldNames,
                     const std::vector<bool>& bytesLiterals, std::size_t batchSize)
      : FTarget(target),
        FInsert(table, fieldNames),
        FCopyStatement(CopyFromStdinStatement(table, fieldNames, false)),
        FBytesLiterals(bytesLiterals),
        FBatchSize(batchSize) {}

  std::string& RowText() override { return FRows; }
  void RowAdded() override {
    const std::size_t start = FRowEnds.empty() ? 0 : FRowEnds.back();
    FRowEnds.push_back(FRows.size());
    if (FTarget.Events.OnStatement) FTarget.Tell(skInsert, InsertOf(start, FRows.size()));
    if (FRowEnds.size() >= FBatchSize) {
      Flush();
    } else if (!FFailed && FRows.size() - FSent >= kStreamChunk) {
      try {
        Stream();
      } catch (const ESqlError&) {
        // A refused row ends the copy: the transaction is replayed at its end.
        FFailed = true;
        FCopy.reset();
      }
    }
  }
  // An open copy is abandoned, and the server keeps nothing of it.
  void Abandon() override { Clear(); }
  void Flush() override {
    if (FRowEnds.empty()) return;
    const auto rows = static_cast<std::int64_t>(FRowEnds.size());
    if (!FFailed) {
      try {
        Stream();
        FCopy->Finish();
        FCopy.reset();
        FTarget.Result.Records += rows;
        FTarget.Progress(FTarget.Result.Records);
        Clear();
        return;
      } catch (const ESqlError&) {
        FCopy.reset();
      }
    }
    Replay();
    Clear();
  }

 private:
  void Stream() {
    if (!FCopy) FCopy = FTarget.Connection.BeginCopy(FCopyStatement);
    FCopy->AddRows(std::string_view(FRows).substr(FSent));
    FSent = FRows.size();
  }
  // One at a time: the records before the failing one stay as in the exact
  // mode, and the failing one raises its own error.
  void Replay() {
    std::size_t start = 0;
    for (const std::size_t end : FRowEnds) {
      FTarget.ExecuteOne(InsertOf(start, end));
      start = end;
    }
  }
  void Clear() {
    FCopy.reset();
    FRows.clear();
    FRowEnds.clear();
    FSent = 0;
    FFailed = false;
  }
  // The exact mode's INSERT of the row between `start` and `end` (its line feed).
  std::string InsertOf(std::size_t start, std::size_t end) {
    SplitCopyRow(std::string_view(FRows).substr(start, end - 1 - start), FValues);
    FLiterals.resize(FValues.size());
    for (std::size_t i = 0; i < FValues.size(); ++i) {
      if (!FValues[i]) {
        FLiterals[i] = "NULL";
        continue;
      }
      FLiterals[i] = QuoteLiteral(sdPostgreSql, *FValues[i]);
      if (i < FBytesLiterals.size() && FBytesLiterals[i]) FLiterals[i] += "::bytea";
    }
    return FInsert.Text(FLiterals);
  }

  const TRunTarget& FTarget;
  const TInsertStatement FInsert;
  const std::string FCopyStatement;
  const std::vector<bool> FBytesLiterals;
  const std::size_t FBatchSize;
  // The transaction's rows, and where each ends.
  std::string FRows;
  std::vector<std::size_t> FRowEnds;
  // How much of FRows went to the open copy.
  std::size_t FSent = 0;
  std::unique_ptr<TSqlCopyIn> FCopy;
  // The server refused a row of the open transaction already.
  bool FFailed = false;
  std::vector<std::optional<std::string>> FValues;
  std::vector<std::string> FLiterals;
};

}  // namespace

std::unique_ptr<TCopyRowStrategy> MakeCopyBatchStrategy(const TRunTarget& target,
                                                        std::string_view table,
                                                        const std::vector<std::string>& fieldNames,
                                                        const std::vector<bool>& bytesLiterals,
                                                        std::size_t batchSize) {
  return std::make_unique<TCopyBatchStrategy>(target, table, fieldNames, bytesLiterals,
                                              std::max<std::size_t>(batchSize, 1));
}

}  // namespace varkelo
