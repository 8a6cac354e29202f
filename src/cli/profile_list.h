// The connection list as varkelo-cli edits it: servers.csv opened as the wizard
// opens it (delimiter ",", first line naming the columns, single-line values, a
// missing file created empty), changed only through the table's insert, edit,
// post and delete and written back by its close, so columns the program does
// not know and lines it does not touch stay as they were.
#pragma once

#include <string>
#include <vector>

namespace varkelo::cli {

// servers.csv in the folder of the running program, as for the wizard.
std::string DefaultServersPath();

// One KEY=VALUE argument; the column is matched without regard to letter case.
struct TAssignment {
  std::string Column;
  std::string Value;
};

// Raises an error naming the argument when it has no "=" or no column name.
std::vector<TAssignment> ParseAssignments(const std::vector<std::string>& arguments);

// A JSON array with one object per profile, every column by name, the value of
// "pass" shown as "***" when it is not empty.
std::string ListProfiles(const std::string& path);

// Adds a profile at the end; "port" starts as "0" as in the wizard.
void AddProfile(const std::string& path, const std::vector<TAssignment>& assignments);
// Changes profile `number` (from 1).
void SetProfile(const std::string& path, int number, const std::vector<TAssignment>& assignments);
// Removes profile `number` (from 1).
void DeleteProfile(const std::string& path, int number);

}  // namespace varkelo::cli
