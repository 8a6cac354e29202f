// The batch mode with INSERT statements: the exact mode's INSERTs in
// transactions of up to BatchSize records, each sent as one unit (pipelined
// where the driver can). When one fails, its transaction is rolled back and
// replayed a statement at a time up to the failing one, so the server ends
// as in the exact mode and the error is that statement's own.
#include <algorithm>

#include "transfer/run/insert_statement.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

class TLiteralBatchStrategy final : public TLiteralStrategy {
 public:
  TLiteralBatchStrategy(const TRunTarget& target, std::string_view table,
                        const std::vector<std::string>& fieldNames, std::size_t batchSize)
      : FTarget(target), FTable(table), FInsert(table, fieldNames), FBatchSize(batchSize) {}

  void Abandon() override { FPending.clear(); }
  void Add(std::vector<std::string>& literals) override {
    FInsert.Build(literals, FStatement);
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
      FTarget.GiveBackKeys(FTable);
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

}  // namespace

std::unique_ptr<TLiteralStrategy> MakeLiteralBatchStrategy(
    const TRunTarget& target, std::string_view table, const std::vector<std::string>& fieldNames,
    std::size_t batchSize) {
  return std::make_unique<TLiteralBatchStrategy>(target, table, fieldNames,
                                                 std::max<std::size_t>(batchSize, 1));
}

}  // namespace varkelo
