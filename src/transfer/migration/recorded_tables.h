// The tables of a plan as an earlier migration recorded them in its state
// table, for a later verification or sync: whether each is on the server,
// the options its rows were sent with (which the later run reads them
// with), and whether its fields changed since. An option the user gave
// that contradicts a table's record refuses the run before anything is read.
#pragma once

#include <optional>
#include <vector>

#include "base/format_settings.h"
#include "sql/sql_connection.h"
#include "transfer/messages/message.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/migration/migration_state.h"
#include "transfer/run/run_options.h"

namespace varkelo {

// Which of the options the state table records the user gave; the others
// are taken from the record.
struct TGivenOptions {
  bool Columns = false;
  bool IncludeDeleted = false;
  bool Mode = false;
};

struct TRecordedTable {
  // The server has the table.
  bool Exists = false;
  // Its record, when this version made it; none for a table not recorded
  // or recorded by an earlier version.
  std::optional<TTableState> State;
  // The options the table is read (and sent) with.
  TRunOptions Options;
  bool FieldsChanged = false;

  bool Usable() const { return Exists && State && !FieldsChanged; }
};

// Parallel to the plan's tables. Raises ETransferError when the server has
// no state table, and for a given option that contradicts a record.
std::vector<TRecordedTable> ReadRecordedTables(TSqlConnection& connection,
                                               const TMigrationPlan& plan,
                                               const TRunOptions& options,
                                               const TGivenOptions& given,
                                               const TFormatSettings& settings);

// The tables recorded that the plan does not have, as warnings.
std::vector<TMessage> GoneTables(TSqlConnection& connection, const TMigrationPlan& plan);

}  // namespace varkelo
