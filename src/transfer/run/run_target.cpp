// What the strategies share: the one-at-a-time sending that the exact mode
// sends with and the batch mode replays a failed transaction with, and the
// giving back of the keys a failed transaction drew.
#include <charconv>

#include "transfer/run/record_strategy.h"

namespace varkelo {

void TRunTarget::ExecuteOne(const std::string& statement) const {
  Connection.Execute(statement);
  ++Result.Records;
  Progress(Result.Records);
}

void TRunTarget::GiveBackKeys(std::string_view table) const {
  // Only a family that keeps a sequence has keys to give back.
  if (!Family.KeySequenceStatement(table, 0)) return;
  try {
    const std::string text = Connection.SelectValue(Family.LastKeyStatement(table));
    std::int64_t last = 0;
    std::from_chars(text.data(), text.data() + text.size(), last);
    Connection.Execute(*Family.KeySequenceStatement(table, last));
  } catch (const ESqlError&) {
  }
}

}  // namespace varkelo
