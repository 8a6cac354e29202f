#include "cli/profile_list.h"

#include <filesystem>
#include <system_error>

#include "base/exceptions.h"
#include "data/same_text.h"
#include "delimited/delimited_table.h"
#include "transfer/json_text.h"

namespace varkelo::cli {
namespace {

// The columns the wizard reads: a missing or empty list gets them as its first
// line together with its first profile.
const std::vector<std::string> kProfileColumns = {"descr", "host",     "port",  "user",
                                                  "pass",  "database", "dbtype"};

void OpenProfiles(TDelimitedTable& table, const std::string& path, bool readOnly) {
  table.SetName(path);
  table.SetFileName(path);
  table.SetFileMustExist(false);
  table.SetDelimiter(',');
  table.SetFirstLineAsSchema(true);
  table.SetAllowMultiLine(false);
  table.SetSchema(kProfileColumns);
  table.SetReadOnly(readOnly);
  table.Open();
}

// Every assignment is checked before anything changes, so a bad one changes nothing.
void CheckAssignments(const TDelimitedTable& table, const std::vector<TAssignment>& assignments) {
  const std::string& path = table.FileName();
  for (const TAssignment& assignment : assignments) {
    const TField* field = table.FindField(assignment.Column);
    if (field == nullptr) {
      throw Exception(path + ": there is no column \"" + assignment.Column + "\"");
    }
    // The table cuts a value at its field's size, which the file's longest line sets.
    if (std::ssize(assignment.Value) > field->Size()) {
      throw Exception(path + ": the value for \"" + assignment.Column + "\" has " +
                      std::to_string(assignment.Value.size()) + " characters; this file holds " +
                      std::to_string(field->Size()) + " at most in that column");
    }
  }
}

void Assign(TDelimitedTable& table, const std::vector<TAssignment>& assignments) {
  for (const TAssignment& assignment : assignments) {
    table.FieldByName(assignment.Column).SetAsString(assignment.Value);
  }
}

void GoToProfile(TDelimitedTable& table, int number) {
  const int count = table.RecordCount();
  if (number < 1 || number > count) {
    throw Exception(table.FileName() + ": there is no profile " + std::to_string(number) +
                    " (the list holds " + std::to_string(count) + ")");
  }
  table.First();
  table.MoveBy(number - 1);
}

}  // namespace

std::string DefaultServersPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "servers.csv";
  return (program.parent_path() / "servers.csv").string();
}

std::vector<TAssignment> ParseAssignments(const std::vector<std::string>& arguments) {
  std::vector<TAssignment> assignments;
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw Exception("\"" + argument + "\" is not of the form KEY=VALUE");
    }
    assignments.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
  }
  return assignments;
}

std::string ListProfiles(const std::string& path) {
  TDelimitedTable table;
  OpenProfiles(table, path, true);
  std::string json = "[";
  bool first = true;
  for (table.First(); !table.Eof(); table.Next()) {
    json += first ? "\n  {" : ",\n  {";
    first = false;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TField& field = table.Fields()[i];
      std::string value = field.AsString();
      if (SameText(field.FieldName(), "pass") && !value.empty()) value = "***";
      if (i > 0) json += ", ";
      AppendJsonString(json, field.FieldName());
      json += ": ";
      AppendJsonString(json, value);
    }
    json += '}';
  }
  json += first ? "]\n" : "\n]\n";
  table.Close();
  return json;
}

void AddProfile(const std::string& path, const std::vector<TAssignment>& assignments) {
  TDelimitedTable table;
  OpenProfiles(table, path, false);
  CheckAssignments(table, assignments);
  table.Append();
  if (TField* port = table.FindField("port")) port->SetAsInteger(0);
  Assign(table, assignments);
  table.Post();
  table.Close();
}

void SetProfile(const std::string& path, int number, const std::vector<TAssignment>& assignments) {
  TDelimitedTable table;
  OpenProfiles(table, path, false);
  CheckAssignments(table, assignments);
  GoToProfile(table, number);
  table.Edit();
  Assign(table, assignments);
  table.Post();
  table.Close();
}

void DeleteProfile(const std::string& path, int number) {
  TDelimitedTable table;
  OpenProfiles(table, path, false);
  GoToProfile(table, number);
  table.Delete();
  table.Close();
}

}  // namespace varkelo::cli
