// The batch mode: the exact mode's INSERTs in transactions of up to BatchSize
// records, pipelined. When one fails, its transaction is rolled back and
// replayed a statement at a time up to the failing one, so the server ends as
// in the exact mode and the error is that statement's own. Where the server
// prepares statements (PostgreSQL) the INSERTs are prepared, for one record
// and for a group of them, and the records' texts fill their parameters,
// which the server reads as it reads the quoted literals.
#include <algorithm>
#include <charconv>
#include <span>

#include "sql/core/sql_dialect.h"
#include "sql/core/sql_error.h"
#include "sql/server_statements.h"
#include "transfer/run/insert_statement.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

// Records per multi-row INSERT, within the protocol's limit on the
// parameters of one statement.
constexpr std::size_t kGroupRows = 100;
constexpr std::size_t kMostParameters = 65535;

// A rolled-back transaction does not give back the keys its rows drew from
// the key's sequence. Set back to the highest key stored, the sequence gives
// the replayed rows the keys one statement at a time would have given them.
// A table without the key column or its sequence is left as it is.
void GiveBackKeys(const TRunTarget& target, std::string_view table) {
  const TServerFamily* family = target.Connection.Family();
  if (family == nullptr || family->KeySequenceStatement == nullptr) return;
  try {
    const std::string text = target.Connection.SelectValue(LastKeyStatement(table));
    std::int64_t last = 0;
    std::from_chars(text.data(), text.data() + text.size(), last);
    target.Connection.Execute(*KeySequenceStatement(*family, table, last));
  } catch (const ESqlError&) {
  }
}

// Literal INSERTs, sent as one unit per transaction.
class TLiteralBatchStrategy final : public TRecordStrategy {
 public:
  TLiteralBatchStrategy(const TRunTarget& target, std::string_view table,
                        const std::vector<std::string>& fieldNames, std::size_t batchSize)
      : FTarget(target), FTable(table), FInsert(table, fieldNames), FBatchSize(batchSize) {}

  bool QuotedValues() const override { return true; }
  void Abandon() override { FPending.clear(); }
  void Add(std::vector<std::string>& values, const std::vector<bool>&) override {
    FInsert.Build(values, FStatement);
    FTarget.Tell(skInsert, FStatement);
    FPending.push_back(std::move(FStatement));
    if (FPending.size() >= FBatchSize) Flush();
  }
  void Flush() override {
    if (FPending.empty()) return;
    try {
      FTarget.Connection.ExecuteBatch(FPending);
      FTarget.Result.Records += static_cast<std::int64_t>(FPending.size());
      FTarget.Progress(FTarget.Result.Records);
    } catch (const ESqlBatchError&) {
      // Nothing of the batch stayed; one at a time, the statements before the
      // failing one stay as they would in the exact mode, and the failing one
      // raises its own error.
      GiveBackKeys(FTarget, FTable);
      for (const auto& statement : FPending) FTarget.ExecuteOne(statement);
    }
    FPending.clear();
  }

 private:
  const TRunTarget& FTarget;
  const std::string FTable;
  const TInsertStatement FInsert;
  const std::size_t FBatchSize;
  std::vector<std::string> FPending;
  std::string FStatement;
};

// Prepared INSERTs whose parameters are the records' texts, whole groups of
// records through one multi-row INSERT. The literal statements are built only
// to be told, and to replay a failed batch.
class TPreparedBatchStrategy final : public TRecordStrategy {
 public:
  TPreparedBatchStrategy(const TRunTarget& target, std::string_view table,
                         const std::vector<std::string>& fieldNames, std::size_t batchSize)
      : FTarget(target),
        FTable(table),
        FInsert(table, fieldNames),
        FPerRow(fieldNames.size()),
        FGroupRows(
            FPerRow == 0 ? 1 : std::clamp<std::size_t>(kMostParameters / FPerRow, 1, kGroupRows)),
        FOne(FInsert.ParameterText(1)),
        FGroup(FInsert.ParameterText(FGroupRows)),
        FBatchSize(batchSize),
        FValues(batchSize * FPerRow) {}

  bool QuotedValues() const override { return false; }
  void Abandon() override { FRows = 0; }
  void Add(std::vector<std::string>& values, const std::vector<bool>&) override {
    // Strings are swapped in and out, so their room is kept from batch to batch.
    for (std::size_t i = 0; i < FPerRow; ++i) FValues[FRows * FPerRow + i].swap(values[i]);
    if (FTarget.Events.OnStatement) {
      FInsert.Build(LiteralsOfRow(FRows), FStatement);
      FTarget.Tell(skInsert, FStatement);
    }
    if (++FRows == FBatchSize) Flush();
  }
  // The pending records in one transaction: whole groups, then the records
  // left one by one.
  void Flush() override {
    if (FRows == 0) return;
    const std::span<const std::string> all(FValues);
    std::vector<TPreparedExecution> executions;
    std::size_t row = 0;
    for (; row + FGroupRows <= FRows; row += FGroupRows)
      executions.push_back({&FGroup, all.subspan(row * FPerRow, FGroupRows * FPerRow)});
    for (; row < FRows; ++row) executions.push_back({&FOne, all.subspan(row * FPerRow, FPerRow)});
    const std::size_t rows = FRows;
    FRows = 0;
    try {
      FTarget.Connection.ExecutePrepared(executions);
      FTarget.Result.Records += static_cast<std::int64_t>(rows);
      FTarget.Progress(FTarget.Result.Records);
    } catch (const ESqlBatchError&) {
      GiveBackKeys(FTarget, FTable);
      for (row = 0; row < rows; ++row) FTarget.ExecuteOne(FInsert.Text(LiteralsOfRow(row)));
    }
  }

 private:
  std::vector<std::string> LiteralsOfRow(std::size_t row) const {
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < FPerRow; ++i)
      literals.push_back(QuoteLiteral(FTarget.Dialect, FValues[row * FPerRow + i]));
    return literals;
  }

  const TRunTarget& FTarget;
  const std::string FTable;
  const TInsertStatement FInsert;
  const std::size_t FPerRow;
  const std::size_t FGroupRows;
  const std::string FOne;
  const std::string FGroup;
  const std::size_t FBatchSize;
  std::vector<std::string> FValues;
  std::size_t FRows = 0;
  std::string FStatement;
};

}  // namespace

std::unique_ptr<TRecordStrategy> MakeBatchStrategy(const TRunTarget& target, std::string_view table,
                                                   const std::vector<std::string>& fieldNames,
                                                   std::size_t batchSize, bool prepare) {
  const std::size_t size = std::max<std::size_t>(batchSize, 1);
  if (prepare && target.Connection.SupportsPrepared())
    return std::make_unique<TPreparedBatchStrategy>(target, table, fieldNames, size);
  return std::make_unique<TLiteralBatchStrategy>(target, table, fieldNames, size);
}

}  // namespace varkelo
