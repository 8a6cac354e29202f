// The copy mode's records: one COPY ... FROM STDIN streaming every record's
// texts, inside the run's single transaction. Nothing is stored before the
// run commits, so a stop anywhere leaves nothing half-sent.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "sql/server_statements.h"
#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

class TCopyInStrategy final : public TRecordStrategy {
 public:
  TCopyInStrategy(const TRunTarget& target, std::string_view table,
                  const std::vector<std::string>& fieldNames, bool numberRows,
                  std::size_t reportEvery)
      : FTarget(target),
        FNumberRows(numberRows),
        FReportEvery(std::max<std::size_t>(reportEvery, 1)) {
    std::vector<std::string> columns;
    if (numberRows) columns.emplace_back(kKeyColumn);
    columns.insert(columns.end(), fieldNames.begin(), fieldNames.end());
    // Rows loaded into a table created in this transaction can go in frozen:
    // nobody else can see them before the commit, and the key's build after
    // the load then finds nothing to mark on them.
    const std::string statement = CopyFromStdinStatement(table, columns, numberRows);
    FTarget.Tell(skCopy, statement);
    FCopy = FTarget.Connection.BeginCopy(statement);
  }

  bool QuotedValues() const override { return false; }
  bool AllOrNothing() const override { return true; }
  void Add(std::vector<std::string>& values, const std::vector<bool>& absent) override {
    ++FSent;
    if (FNumberRows) {
      char digits[24];
      const auto end = std::to_chars(std::begin(digits), std::end(digits), FSent).ptr;
      FCopy->AddField(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (absent[i])
        FCopy->AddNull();
      else
        FCopy->AddField(values[i]);
    }
    FCopy->EndRow();
    if (FSent % static_cast<std::int64_t>(FReportEvery) == 0) FTarget.Progress(FSent);
  }
  void Flush() override {}
  void Finish() override { FTarget.Result.Records = static_cast<std::int64_t>(FCopy->Finish()); }

 private:
  const TRunTarget& FTarget;
  const bool FNumberRows;
  const std::size_t FReportEvery;
  std::unique_ptr<TSqlCopyIn> FCopy;
  std::int64_t FSent = 0;
};

}  // namespace

std::unique_ptr<TRecordStrategy> MakeCopyInStrategy(const TRunTarget& target,
                                                    std::string_view table,
                                                    const std::vector<std::string>& fieldNames,
                                                    bool numberRows, std::size_t reportEvery) {
  return std::make_unique<TCopyInStrategy>(target, table, fieldNames, numberRows, reportEvery);
}

}  // namespace varkelo
