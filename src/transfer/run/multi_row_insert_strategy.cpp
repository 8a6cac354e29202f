// The copy mode where the server refuses the family's bulk load: the
// records go as INSERTs of many rows each, inside the run's single
// transaction, so the run stays all or nothing.
#include <algorithm>

#include "sql/families/column_naming.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

// Rows of one statement at most, and its text: large enough for few round
// trips, well below the servers' packet limits.
constexpr std::size_t kRowsPerStatement = 1000;
constexpr std::size_t kStatementBytes = 1024 * 1024;

class TMultiRowInsertStrategy final : public TLiteralStrategy {
 public:
  TMultiRowInsertStrategy(const TRunTarget& target, std::string_view table,
                          const std::vector<std::string>& fieldNames)
      : FTarget(target),
        FHead("insert into " + std::string(table) + " (" + ColumnList(fieldNames) + ") values ") {}

  bool AllOrNothing() const override { return true; }
  void Abandon() override {
    FStatement.clear();
    FRows = 0;
  }
  void Add(std::vector<std::string>& literals) override {
    FStatement += FRows == 0 ? FHead : std::string(", ");
    FStatement += '(';
    for (std::size_t i = 0; i < literals.size(); ++i) {
      if (i > 0) FStatement += ", ";
      FStatement += literals[i];
    }
    FStatement += ')';
    ++FRows;
    if (FRows >= kRowsPerStatement || FStatement.size() >= kStatementBytes) Flush();
  }
  void Flush() override {
    if (FRows == 0) return;
    FTarget.Tell(skInsert, FStatement);
    FTarget.Connection.Execute(FStatement);
    FTarget.Result.Records += static_cast<std::int64_t>(FRows);
    FTarget.Progress(FTarget.Result.Records);
    Abandon();
  }

 private:
  const TRunTarget& FTarget;
  const std::string FHead;
  std::string FStatement;
  std::size_t FRows = 0;
};

}  // namespace

std::unique_ptr<TLiteralStrategy> MakeMultiRowInsertStrategy(
    const TRunTarget& target, std::string_view table, const std::vector<std::string>& fieldNames) {
  return std::make_unique<TMultiRowInsertStrategy>(target, table, fieldNames);
}

}  // namespace varkelo
