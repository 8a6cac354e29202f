// The state of a migrated table, and its text in the state table.
#include "transfer/migration/migration_state.h"

#include <charconv>

#include "transfer/schema/destination_script.h"

namespace varkelo {

namespace {

constexpr std::string_view kColumns = "columns";
constexpr std::string_view kDeleted = "deleted";
constexpr std::string_view kMode = "mode";
constexpr std::string_view kFileRecords = "file_records";
constexpr std::string_view kKey = "key";
constexpr std::string_view kField = "field";

void AddLine(std::string& text, std::string_view name, std::string_view value) {
  text.append(name).append(" ").append(value).append("\n");
}

}  // namespace

TTableState TableState(const TPlannedTable& table, std::int64_t fileRecords,
                       const TRunOptions& options, const TServerFamily& family,
                       const TFormatSettings& settings) {
  TTableState state;
  state.Columns = options.Columns;
  state.IncludeDeleted = options.IncludeDeleted;
  state.Mode = options.Mode;
  state.FileRecords = fileRecords;
  state.Key = std::string(kKeyColumn);
  for (const TSourceField& field : table.Fields)
    state.Fields.push_back(field.Name + " " +
                           DestinationColumnType(family, field, settings, options.Columns));
  return state;
}

std::string StateText(const TTableState& state) {
  std::string text;
  AddLine(text, kColumns, state.Columns == ctTyped ? "typed" : "plain");
  AddLine(text, kDeleted, state.IncludeDeleted ? "yes" : "no");
  AddLine(text, kMode, CopyModeName(state.Mode));
  AddLine(text, kFileRecords, std::to_string(state.FileRecords));
  AddLine(text, kKey, state.Key);
  for (const std::string& field : state.Fields) AddLine(text, kField, field);
  return text;
}

std::optional<TTableState> StateOfText(std::string_view text) {
  TTableState state;
  bool columns = false;
  bool deleted = false;
  bool mode = false;
  bool fileRecords = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (name == kColumns && (value == "typed" || value == "plain")) {
      state.Columns = value == "typed" ? ctTyped : ctPlain;
      columns = true;
    } else if (name == kDeleted && (value == "yes" || value == "no")) {
      state.IncludeDeleted = value == "yes";
      deleted = true;
    } else if (name == kMode && CopyModeOfName(value)) {
      state.Mode = *CopyModeOfName(value);
      mode = true;
    } else if (name == kFileRecords) {
      const auto [at, error] =
          std::from_chars(value.data(), value.data() + value.size(), state.FileRecords);
      if (error != std::errc() || at != value.data() + value.size()) return std::nullopt;
      fileRecords = true;
    } else if (name == kKey) {
      state.Key = value;
    } else if (name == kField) {
      state.Fields.emplace_back(value);
    } else {
      return std::nullopt;
    }
  }
  if (!columns || !deleted || !mode || !fileRecords || state.Key.empty()) return std::nullopt;
  return state;
}

TRunOptions RecordedOptions(const TRunOptions& options, const TTableState& state) {
  TRunOptions recorded = options;
  recorded.Columns = state.Columns;
  recorded.IncludeDeleted = state.IncludeDeleted;
  recorded.Mode = state.Mode;
  return recorded;
}

}  // namespace varkelo
