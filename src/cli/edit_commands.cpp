// `varkelo-cli append FILE KEY=VALUE...`, `varkelo-cli update FILE RECNO
// KEY=VALUE...` and `varkelo-cli delete FILE RECNO`: changing a table through
// the table dataset, with its record and header locks, so that other
// programs on the same table see the changes as they see the wizard's.
// Values are text: numbers with "." as decimal point, dates as yyyy-mm-dd,
// logicals as T/F/Y/N, an empty value for no value; text is UTF-8 and is
// stored in the table's code page, or refused when that has no form for it.
// A table whose production index (.mdx, or a FoxPro table's .cdx) is there is
// not changed: the refusal says which index would go stale.
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/format_settings.h"
#include "cli/commands.h"
#include "cli/file_errors.h"
#include "dbf/dbf_table.h"
#include "transfer/tables/table_opening.h"

namespace varkelo::cli {

namespace {

struct TEditOptions {
  std::string File;
  std::int32_t RecNo = 0;
  std::vector<std::string> Assignments;
};

void OpenForEditing(TDbfTable& table, const std::string& path) {
  table.SetTableName(SourcePath(path));
  table.SetFormatSettings(TFormatSettings::Iso());
  table.Open();
}

// Runs a change; the dataset's refusal of a table whose index file is there
// gains a line naming that file.
void Modify(TDbfTable& table, const std::function<void()>& change) {
  try {
    change();
  } catch (const EDatabaseError& e) {
    const std::string index = table.ProductionIndexName();
    if (table.CanModify() || index.empty()) throw;
    throw Exception(std::string(e.what()) + "\n" + index + " would not be kept up to date");
  }
}

void Assign(TDbfTable& table, const std::string& assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw Exception("\"" + assignment + "\" is not of the form FIELD=VALUE");
  TField& field = table.FieldByName(assignment.substr(0, equals));
  const std::string value = assignment.substr(equals + 1);
  if (value.empty())
    field.Clear();
  else
    field.SetAsString(table.TextForField(field, value));
}

// Assigns the values and posts; a failure leaves the record unchanged.
void AssignAndPost(TDbfTable& table, const std::vector<std::string>& assignments) {
  try {
    for (const std::string& assignment : assignments) Assign(table, assignment);
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

// Puts the table on record n, which must be there and not flagged deleted.
void MoveToRecord(TDbfTable& table, std::int32_t recNo) {
  if (recNo >= 1 && recNo <= table.RecordCount()) table.SetRecNo(recNo);
  if (recNo < 1 || table.IsEmpty() || table.RecNo() != recNo)
    throw Exception("record " + std::to_string(recNo) +
                    " is not in the table or is flagged deleted");
}

void Append(const TEditOptions& options) {
  TDbfTable table;
  OpenForEditing(table, options.File);
  Modify(table, [&] {
    table.Append();
    AssignAndPost(table, options.Assignments);
  });
  std::cout << "Record " << table.RecNo() << " appended.\n";
}

void Update(const TEditOptions& options) {
  TDbfTable table;
  OpenForEditing(table, options.File);
  MoveToRecord(table, options.RecNo);
  Modify(table, [&] {
    table.Edit();
    AssignAndPost(table, options.Assignments);
  });
  std::cout << "Record " << options.RecNo << " updated.\n";
}

void Delete(const TEditOptions& options) {
  TDbfTable table;
  OpenForEditing(table, options.File);
  MoveToRecord(table, options.RecNo);
  Modify(table, [&] { table.Delete(); });
  std::cout << "Record " << options.RecNo << " deleted.\n";
}

CLI::App* AddEditCommand(CLI::App& app, const std::string& name, const std::string& description,
                         bool withRecNo, bool withValues, void (*run)(const TEditOptions&)) {
  CLI::App* command = app.add_subcommand(name, description);
  const auto options = std::make_shared<TEditOptions>();
  command->add_option("FILE", options->File, "The .dbf table")->required();
  if (withRecNo) command->add_option("RECNO", options->RecNo, "Record number, from 1")->required();
  if (withValues)
    command->add_option("VALUES", options->Assignments, "FIELD=VALUE, one per field to set");
  command->callback(
      [options, run] { WithFileNamedInErrors(options->File, [&] { run(*options); }); });
  return command;
}

}  // namespace

void AddEditCommands(CLI::App& app) {
  AddEditCommand(app, "append", "Appends a record to a DBF table", false, true, Append);
  AddEditCommand(app, "update", "Changes fields of a record of a DBF table", true, true, Update);
  AddEditCommand(app, "delete", "Flags a record of a DBF table deleted", true, false, Delete);
}

}  // namespace varkelo::cli
