// The exact mode: one INSERT per record, each committed by itself, and each
// told before it is sent.
#include "transfer/run/insert_statement.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

class TExactStrategy final : public TLiteralStrategy {
 public:
  TExactStrategy(const TRunTarget& target, std::string_view table,
                 const std::vector<std::string>& fieldNames)
      : FTarget(target), FInsert(table, fieldNames) {}

  void Add(std::vector<std::string>& literals) override {
    FInsert.Build(literals, FStatement);
    FTarget.Tell(skInsert, FStatement);
    FTarget.ExecuteOne(FStatement);
  }
  void Flush() override {}

 private:
  const TRunTarget& FTarget;
  const TInsertStatement FInsert;
  std::string FStatement;
};

}  // namespace

std::unique_ptr<TLiteralStrategy> MakeExactStrategy(const TRunTarget& target,
                                                    std::string_view table,
                                                    const std::vector<std::string>& fieldNames) {
  return std::make_unique<TExactStrategy>(target, table, fieldNames);
}

}  // namespace varkelo
