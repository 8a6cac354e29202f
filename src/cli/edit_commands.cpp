// `varkelo-cli append FILE KEY=VALUE...`, `varkelo-cli update FILE RECNO
// KEY=VALUE...` and `varkelo-cli delete FILE RECNO`: changing a table through
// the table dataset, with its record and header locks, so that other
// programs on the same table see the changes as they see the wizard's.
// Values are text: numbers with "." as decimal point, dates as yyyy-mm-dd,
// logicals as T/F/Y/N, an empty value for no value; text is UTF-8 and is
// stored in the table's code page, or refused when that has no form for it.
// A table with an index whose keys would not be kept current (a structural
// .cdx, an .mdx in a sort order this program has no table for) is
// not changed: the refusal says which index would go stale.
#include <filesystem>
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
  // Single-index files kept current with the table's own indexes.
  std::vector<std::string> Ndx;
};

void OpenForEditing(TDbfTable& table, const std::string& path,
                    const std::vector<std::string>& ndx) {
  table.SetTableName(SourcePath(path));
  table.SetFormatSettings(TFormatSettings::Iso());
  for (const std::string& index : ndx) {
    TDbfIndexDef def;
    def.IndexFile = std::filesystem::absolute(index).string();
    table.IndexDefs().push_back(def);
  }
  table.Open();
  // A named index that could not be opened would go stale.
  for (const TDbfIndexDef& def : table.IndexDefs())
    if (!def.Temporary && table.DbfFile()->GetIndexByName(def.IndexFile) == nullptr)
      throw EDbfError("Index file \"" + def.IndexFile + "\" could not be opened.");
}

// Runs a change; the dataset's refusal of a table whose index file is there
// gains a line naming that file.
void Modify(TDbfTable& table, const std::function<void()>& change, const TLanguage& language) {
  try {
    change();
  } catch (const EDatabaseError& e) {
    const std::string index = table.StaleIndex();
    if (table.CanModify() || index.empty()) throw;
    throw Exception(std::string(e.what()) + "\n" + language.Text(ctIndexWouldGoStale, {index}));
  }
}

void Assign(TDbfTable& table, const std::string& assignment, const TLanguage& language) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw Exception(language.Text(ctNotFieldValue, {assignment}));
  TField& field = table.FieldByName(assignment.substr(0, equals));
  const std::string value = assignment.substr(equals + 1);
  if (value.empty())
    field.Clear();
  else
    field.SetAsString(table.TextForField(field, value));
}

// Assigns the values and posts; a failure leaves the record unchanged.
void AssignAndPost(TDbfTable& table, const std::vector<std::string>& assignments,
                   const TLanguage& language) {
  try {
    for (const std::string& assignment : assignments) Assign(table, assignment, language);
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

// Puts the table on record n, which must be there and not flagged deleted.
void MoveToRecord(TDbfTable& table, std::int32_t recNo, const TLanguage& language) {
  if (recNo >= 1 && recNo <= table.RecordCount()) table.SetRecNo(recNo);
  if (recNo < 1 || table.IsEmpty() || table.RecNo() != recNo)
    throw Exception(language.Text(ctNoSuchRecord, {std::to_string(recNo)}));
}

void Append(const TEditOptions& options, const TLanguage& language) {
  TDbfTable table;
  OpenForEditing(table, options.File, options.Ndx);
  Modify(
      table,
      [&] {
        table.Append();
        AssignAndPost(table, options.Assignments, language);
      },
      language);
  std::cout << language.Text(ctAppended, {std::to_string(table.RecNo())}) << '\n';
}

void Update(const TEditOptions& options, const TLanguage& language) {
  TDbfTable table;
  OpenForEditing(table, options.File, options.Ndx);
  MoveToRecord(table, options.RecNo, language);
  Modify(
      table,
      [&] {
        table.Edit();
        AssignAndPost(table, options.Assignments, language);
      },
      language);
  std::cout << language.Text(ctUpdated, {std::to_string(options.RecNo)}) << '\n';
}

void Delete(const TEditOptions& options, const TLanguage& language) {
  TDbfTable table;
  OpenForEditing(table, options.File, options.Ndx);
  MoveToRecord(table, options.RecNo, language);
  Modify(
      table, [&] { table.Delete(); }, language);
  std::cout << language.Text(ctDeleted, {std::to_string(options.RecNo)}) << '\n';
}

CLI::App* AddEditCommand(CLI::App& app, const std::string& name, TCliText description,
                         bool withRecNo, bool withValues,
                         void (*run)(const TEditOptions&, const TLanguage&),
                         const TLanguage& language) {
  CLI::App* command = app.add_subcommand(name, language.Text(description));
  const auto options = std::make_shared<TEditOptions>();
  command->add_option("FILE", options->File, language.Text(ctTableFileHelp))->required();
  if (withRecNo)
    command->add_option("RECNO", options->RecNo, language.Text(ctRecNoHelp))->required();
  if (withValues)
    command->add_option("VALUES", options->Assignments, language.Text(ctFieldValuesHelp));
  command->add_option("--ndx", options->Ndx, language.Text(ctNdxHelp));
  command->callback([options, run, &language] {
    WithFileNamedInErrors(options->File, [&] { run(*options, language); });
  });
  return command;
}

}  // namespace

void AddEditCommands(CLI::App& app, const TLanguage& language) {
  AddEditCommand(app, "append", ctAppendDescription, false, true, Append, language);
  AddEditCommand(app, "update", ctUpdateDescription, true, true, Update, language);
  AddEditCommand(app, "delete", ctDeleteDescription, true, false, Delete, language);
}

}  // namespace varkelo::cli
