// The report of a run that ended part-way, failed or stopped on request: the
// record where it ended (k of N in record order and its number in the table),
// the field where that applies, and how many source records the table holds
// now, which in the copy mode are only those an earlier run left. varkelo-cli
// prints its text on stderr; the window shows it in plain words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "transfer/messages/message.h"
#include "transfer/run/copy_run.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

struct TRunReport {
  TCopyMode Mode = cmExact;
  // Stopped on request rather than by a failure.
  bool Stopped = false;
  // k and N; k is 0 when the run ended before its first record.
  std::int64_t Record = 0;
  std::int64_t Total = 0;
  // The record number of k in the table; 0 when unknown.
  std::int64_t RecNo = 0;
  std::string Field;
  // Source records stored in the table: what a count of its rows gives when
  // the run wrote into a table of its own.
  std::int64_t Stored = 0;
  // The failure's own message; none for a stop.
  std::optional<TMessage> Error;
};

TRunReport RunReportOf(const TCopyRunResult& result, TCopyMode mode, std::int64_t total,
                       std::optional<TMessage> error);

// The failure's message first, then where the run ended and what is stored.
TMessage RunReportText(const TRunReport& report);

// The same report for the window's users: what is stored said in plain words,
// without the names of the command line's modes.
TMessage RunReportInWords(const TRunReport& report);

// A run that failed after it began to send; its message is the report's text.
class ERunInterrupted : public ETransferError {
 public:
  explicit ERunInterrupted(TRunReport report)
      : ETransferError(RunReportText(report)), FReport(std::move(report)) {}
  const TRunReport& Report() const { return FReport; }

 private:
  TRunReport FReport;
};

}  // namespace varkelo
