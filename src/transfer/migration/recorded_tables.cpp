// Reading what an earlier migration recorded, and checking the options
// against it.
#include "transfer/migration/recorded_tables.h"

#include <algorithm>
#include <string>

#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// The options a record was made with, as the command line gives them.
std::string RecordedFlags(const TTableState& state) {
  // For example a typed table with the deleted column gives --typed --include-deleted --mode
  // followed by the mode's name.
  return std::string(state.Columns == ctTyped ? "--typed" : "--plain") +
         (state.IncludeDeleted ? " --include-deleted" : "") + " --mode " +
         std::string(CopyModeName(state.Mode));
}

// Only options the user gave are checked, in the order columns, deleted column, mode; the first
// contradiction raises, naming the given option: --plain given for a table recorded typed raises
// naming --plain.
void RefuseContradiction(const TRunOptions& options, const TGivenOptions& given,
                         const TTableState& state, const std::string& table) {
  std::optional<std::string> option;
  if (given.Columns && options.Columns != state.Columns)
    option = options.Columns == ctTyped ? "--typed" : "--plain";
  else if (given.IncludeDeleted && options.IncludeDeleted != state.IncludeDeleted)
    option = "--include-deleted";
  else if (given.Mode && options.Mode != state.Mode)
    option = "--mode " + std::string(CopyModeName(options.Mode));
  if (option)
    throw ETransferError({miOptionContradictsMigration, {*option, table, RecordedFlags(state)}});
}

}  // namespace

// Without the state table this raises before any table is read. Each planned table gets one entry
// in plan order, starting with the run's options; a table with problems keeps only those, with no
// existence or state.
std::vector<TRecordedTable> ReadRecordedTables(TSqlConnection& connection,
                                               const TMigrationPlan& plan,
                                               const TRunOptions& options,
                                               const TGivenOptions& given,
                                               const TFormatSettings& settings) {
  const TMigrationForms& forms = *plan.Family->Migration();
  if (!connection.TableExists(std::string(kMigrationStateTable)))
    throw ETransferError({miNoMigrationOnServer, {std::string(kMigrationStateTable)}});
  std::vector<TRecordedTable> tables;
  for (const TPlannedTable& planned : plan.Tables) {
    TRecordedTable& recorded = tables.emplace_back();
    recorded.Options = options;
    if (!planned.Problems.empty()) continue;
    recorded.Exists = connection.TableExists(planned.QuotedName);
    recorded.State = StateOfText(connection.SelectValue(forms.RunStatement(planned.QuotedName)));
    if (!recorded.State) continue;
    RefuseContradiction(options, given, *recorded.State, planned.Name);
    // From here on the table uses its recorded options, whatever the run had.
    recorded.Options = RecordedOptions(options, *recorded.State);
    // Computed with the recorded options and a record count of 0, since only the field lists are
    // compared.
    recorded.FieldsChanged =
        TableState(planned, 0, recorded.Options, *plan.Family, settings).Fields !=
        recorded.State->Fields;
  }
  return tables;
}

// The recorded names come as one text, one name per line, and are compared with the planned
// tables' quoted names.
std::vector<TMessage> GoneTables(TSqlConnection& connection, const TMigrationPlan& plan) {
  const std::string names =
      connection.SelectValue(plan.Family->Migration()->RecordedTablesStatement());
  std::vector<TMessage> gone;
  std::size_t at = 0;
  while (at < names.size()) {
    // A last name without a newline ends at the text's end: "a\nb" gives a and b, "a\n" gives only
    // a, and an empty text gives none.
    const std::size_t end = std::min(names.find('\n', at), names.size());
    const std::string name = names.substr(at, end - at);
    at = end + 1;
    const bool planned =
        std::any_of(plan.Tables.begin(), plan.Tables.end(),
                    [&name](const TPlannedTable& table) { return table.QuotedName == name; });
    if (!planned) gone.push_back({miTableGoneFromSource, {name}});
  }
  return gone;
}

}  // namespace varkelo
