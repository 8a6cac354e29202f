// The connection list, servers.csv, as both faces keep it: one delimited table
// opened the way the wizard opens it (delimiter ",", the first line naming the
// columns, values on one line, a missing file created empty, no schema of our
// own), changed only through the table's insert, edit, post and delete and
// written back by its close, so columns the program does not know and lines
// it does not touch stay as they were. The wizard binds its grid and edits to
// Table(); varkelo-cli lists and edits profiles through the operations below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "delimited/delimited_table.h"

namespace varkelo {

// servers.csv in the folder of the running program.
std::string DefaultServersPath();

// One column value; the column is matched without regard to letter case.
struct TProfileAssignment {
  std::string Column;
  std::string Value;
};

// A profile as a list of them shows it.
struct TProfileEntry {
  std::string Description;
  std::string Kind;
  // The list's current profile.
  bool Current = false;
};

class TProfileStore {
 public:
  // Closes the list first when it is open. With at least one profile the
  // first becomes current.
  void Open(const std::string& path);
  // Writes the file back when a profile was posted or deleted; a profile
  // still being edited is not posted.
  void Close();
  bool Active() const { return FTable.Active(); }
  const std::string& Path() const { return FTable.FileName(); }

  // The connection list itself: data-aware controls bind to it.
  TDelimitedTable& Table() { return FTable; }
  const TDelimitedTable& Table() const { return FTable; }

  // The number of profiles (the line of column names does not count).
  int Count();
  // Makes profile `number` (from 1) current; raises naming the list when
  // there is none of that number.
  void Choose(int number);
  // Makes the first profile whose descr is `description` current; raises
  // naming the list and the description when none has it.
  void ChooseByDescription(std::string_view description);
  // Every profile's descr and dbtype, in list order, read without moving
  // through the list.
  std::vector<TProfileEntry> Entries();
  // descr and database of the current profile.
  std::string Description() const;
  std::string Database() const;

  // What a freshly inserted profile gets: port "0" (raises the framework's
  // field-not-found error when the list has no port column).
  void InitNewProfile();

  // Every assignment is checked before anything changes, so a refused one
  // changes nothing; each operation is posted at once. A list without any
  // line first gets the wizard's seven columns, so a first profile can be
  // added to a new list.
  void Add(const std::vector<TProfileAssignment>& assignments);
  void Set(int number, const std::vector<TProfileAssignment>& assignments);
  void Delete(int number);

 private:
  TDelimitedTable FTable;
};

}  // namespace varkelo
