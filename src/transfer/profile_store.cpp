#include "transfer/profile_store.h"

#include <filesystem>
#include <system_error>

#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// The columns the wizard reads, which a list without any line gets before
// its first profile is added.
const std::vector<std::string> kProfileColumns = {"descr", "host",     "port",  "user",
                                                  "pass",  "database", "dbtype"};

void SetUp(TDelimitedTable& table, const std::string& path, std::vector<std::string> schema) {
  table.SetName(path);
  table.SetFileName(path);
  table.SetFileMustExist(false);
  table.SetDelimiter(',');
  table.SetFirstLineAsSchema(true);
  table.SetAllowMultiLine(false);
  table.SetSchema(std::move(schema));
  table.SetReadOnly(false);
}

}  // namespace

std::string DefaultServersPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "servers.csv";
  return (program.parent_path() / "servers.csv").string();
}

void TProfileStore::Open(const std::string& path) {
  FTable.Close();
  SetUp(FTable, path, {});
  FTable.Open();
}

void TProfileStore::Close() {
  FTable.Close();
}

int TProfileStore::Count() {
  return FTable.Active() ? FTable.RecordCount() : 0;
}

void TProfileStore::Choose(int number) {
  const int count = Count();
  if (number < 1 || number > count) {
    throw ETransferError({miNoSuchProfile, {Path(), number, count}});
  }
  FTable.First();
  FTable.MoveBy(number - 1);
}

void TProfileStore::ChooseByDescription(std::string_view description) {
  for (FTable.First(); !FTable.Eof(); FTable.Next()) {
    if (FTable.FieldByName("descr").AsString() == description) return;
  }
  throw ETransferError({miNoProfileDescribed, {Path(), description}});
}

std::vector<TProfileEntry> TProfileStore::Entries() {
  std::vector<TProfileEntry> entries;
  // A list created empty has not even the columns to look up.
  if (!FTable.Active() || FTable.IsEmpty()) return entries;
  const TField& description = FTable.FieldByName("descr");
  const TField& kind = FTable.FieldByName("dbtype");
  const TBookmark current = FTable.GetBookmark();
  FTable.ScanRecords({}, [&](const TBookmarkData& record) {
    entries.push_back({description.AsString(), kind.AsString(),
                       current && FTable.CompareBookmarks(current, record) == 0});
    return true;
  });
  return entries;
}

std::string TProfileStore::Description() const {
  return FTable.FieldByName("descr").AsString();
}

std::string TProfileStore::Database() const {
  return FTable.FieldByName("database").AsString();
}

void TProfileStore::InitNewProfile() {
  FTable.FieldByName("port").SetAsString("0");
}

namespace {

// Every assignment is checked before anything changes, so a bad one changes nothing.
void CheckAssignments(const TDelimitedTable& table,
                      const std::vector<TProfileAssignment>& assignments) {
  const std::string& path = table.FileName();
  for (const TProfileAssignment& assignment : assignments) {
    const TField* field = table.FindField(assignment.Column);
    if (field == nullptr) {
      throw ETransferError({miNoSuchColumn, {path, assignment.Column}});
    }
    // The table cuts a value at its field's size, which the file's longest line sets.
    if (std::ssize(assignment.Value) > field->Size()) {
      throw ETransferError(
          {miValueTooLong, {path, assignment.Column, assignment.Value.size(), field->Size()}});
    }
  }
}

void Assign(TDelimitedTable& table, const std::vector<TProfileAssignment>& assignments) {
  for (const TProfileAssignment& assignment : assignments) {
    table.FieldByName(assignment.Column).SetAsString(assignment.Value);
  }
}

}  // namespace

void TProfileStore::Add(const std::vector<TProfileAssignment>& assignments) {
  if (!FTable.FirstLineAsSchema() && Count() == 0) {
    // A list without any line (a new or empty file) has nothing to lose.
    const std::string path = Path();
    FTable.Close();
    SetUp(FTable, path, kProfileColumns);
    FTable.Open();
  }
  CheckAssignments(FTable, assignments);
  FTable.Append();
  if (FTable.FindField("port") != nullptr) InitNewProfile();
  Assign(FTable, assignments);
  FTable.Post();
}

void TProfileStore::Set(int number, const std::vector<TProfileAssignment>& assignments) {
  CheckAssignments(FTable, assignments);
  Choose(number);
  FTable.Edit();
  Assign(FTable, assignments);
  FTable.Post();
}

void TProfileStore::Delete(int number) {
  Choose(number);
  FTable.Delete();
}

}  // namespace varkelo
