// The copy mode's records: one bulk load streaming every record's row,
// inside the run's single transaction. Nothing is stored before the run
// commits, so a stop anywhere leaves nothing half-sent.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "transfer/run/record_strategy.h"

namespace varkelo {

namespace {

// Rows gathered before they go to the server, which reads them while the
// next are made.
constexpr std::size_t kSendChunk = 256 * 1024;

class TCopyInStrategy final : public TCopyRowStrategy {
 public:
  TCopyInStrategy(const TRunTarget& target, std::string_view table,
                  const std::vector<TLoadColumn>& fieldColumns, bool numberRows, bool freeze,
                  std::size_t reportEvery)
      : FTarget(target),
        FNumberRows(numberRows),
        FKeyOnly(fieldColumns.empty()),
        FReportEvery(std::max<std::size_t>(reportEvery, 1)) {
    std::vector<TLoadColumn> columns;
    if (numberRows) columns.push_back({std::string(kKeyColumn)});
    columns.insert(columns.end(), fieldColumns.begin(), fieldColumns.end());
    const std::string statement = FTarget.Family.BulkLoad()->LoadStatement(table, columns, freeze);
    FTarget.Tell(skCopy, statement);
    FCopy = FTarget.Connection.BeginCopy(statement);
    FRows.reserve(kSendChunk + kSendChunk / 4);
  }

  bool AllOrNothing() const override { return true; }
  // The number goes first; a row that cannot be read ends the run, and the
  // copy with it, so its number is never sent.
  std::string& RowText() override {
    if (FNumberRows) {
      char digits[24];
      const auto end = std::to_chars(std::begin(digits), std::end(digits), FSent + 1).ptr;
      FRows.append(digits, end);
      if (!FKeyOnly) FRows += '\t';
    }
    return FRows;
  }
  void RowAdded() override {
    ++FSent;
    if (FRows.size() >= kSendChunk) {
      FCopy->AddRows(FRows);
      FRows.clear();
    }
    if (FSent % static_cast<std::int64_t>(FReportEvery) == 0) FTarget.Progress(FSent);
  }
  void Flush() override {}
  void Finish() override {
    FCopy->AddRows(FRows);
    FRows.clear();
    FTarget.Result.Records = static_cast<std::int64_t>(FCopy->Finish());
  }

 private:
  const TRunTarget& FTarget;
  const bool FNumberRows;
  // No field: a numbered row is its key alone.
  const bool FKeyOnly;
  const std::size_t FReportEvery;
  std::unique_ptr<TSqlCopyIn> FCopy;
  std::string FRows;
  std::int64_t FSent = 0;
};

}  // namespace

std::unique_ptr<TCopyRowStrategy> MakeCopyInStrategy(const TRunTarget& target,
                                                     std::string_view table,
                                                     const std::vector<TLoadColumn>& columns,
                                                     bool numberRows, bool freeze,
                                                     std::size_t reportEvery) {
  return std::make_unique<TCopyInStrategy>(target, table, columns, numberRows, freeze, reportEvery);
}

}  // namespace varkelo
