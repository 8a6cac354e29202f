// What the migration's state table keeps of each verified table beside its
// checksum: the options its rows were sent with, the file's record count
// then, the key that identifies its rows and its columns. A later
// verification or sync reads the table back as it was sent, takes the
// options from here, and refuses options given that contradict them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_settings.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/run/run_options.h"

namespace varkelo {

struct TTableState {
  TColumnTyping Columns = ctTyped;
  bool IncludeDeleted = false;
  TCopyMode Mode = cmCopy;
  // The file's records, deleted ones included: a file packed since has fewer.
  std::int64_t FileRecords = 0;
  // The column whose value identifies a row: the record's number.
  std::string Key;
  // One "name type" per column, in column order.
  std::vector<std::string> Fields;

  bool operator==(const TTableState&) const = default;
};

TTableState TableState(const TPlannedTable& table, std::int64_t fileRecords,
                       const TRunOptions& options, const TServerFamily& family,
                       const TFormatSettings& settings);

// As the state table keeps it, one line per item.
std::string StateText(const TTableState& state);
// None for a text that is not one (empty: the table was migrated by an
// earlier version, which numbered its rows otherwise).
std::optional<TTableState> StateOfText(std::string_view text);

// The options a later run takes for the table: the recorded ones.
TRunOptions RecordedOptions(const TRunOptions& options, const TTableState& state);

}  // namespace varkelo
