// Finding a migration's tables in its sources.
#include "transfer/migration/migration_sources.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/ascii_case.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

namespace fs = std::filesystem;

bool HasExtension(const fs::path& path, std::string_view extension) {
  return EqualIgnoringAsciiCase(path.extension().string(), extension);
}

// The name by which two ways to one file are seen to be one.
std::string Identity(const fs::path& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return (error ? fs::absolute(path).lexically_normal() : real).string();
}

// The source from the working folder: a table's relative folder would be
// taken from the program's otherwise, and the migration's state names its
// sources wherever it is resumed from.
std::string FromWorkingFolder(const std::string& given) {
  std::error_code error;
  const fs::path absolute = fs::absolute(given, error);
  return error ? given : absolute.lexically_normal().string();
}

class TSourceFinder {
 public:
  void Add(const std::string& given) {
    const std::string source = FromWorkingFolder(given);
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (fs::is_directory(status)) {
      AddFolder(source);
    } else if (fs::is_regular_file(status)) {
      if (HasExtension(source, ".dbc"))
        AddContainer(source);
      else
        FFreeTables.push_back(source);
    } else {
      throw ETransferError({miSourceNotFound, {given}});
    }
  }

  TMigrationSources Finish() {
    std::set<std::string> seen;
    for (const TFoundTable& table : FSources.Tables)
      if (!table.File.empty()) seen.insert(Identity(table.File));
    for (const std::string& file : FFreeTables)
      if (seen.insert(Identity(file)).second) FSources.Tables.push_back({file, std::nullopt, 0});
    return std::move(FSources);
  }

 private:
  void AddFolder(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::error_code error;
      if (entry.is_regular_file(error)) entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      if (HasExtension(entry, ".dbc"))
        AddContainer(entry.string());
      else if (HasExtension(entry, ".dbf"))
        FFreeTables.push_back(entry.string());
    }
  }

  void AddContainer(const std::string& file) {
    if (!FContainers.insert(Identity(file)).second) return;
    const std::size_t index = FSources.Containers.size();
    FSources.Containers.push_back(ReadDatabaseContainer(file));
    const TDatabaseContainer& container = FSources.Containers.back();
    for (std::size_t i = 0; i < container.Tables.size(); ++i)
      FSources.Tables.push_back({container.Tables[i].File, index, i});
  }

  TMigrationSources FSources;
  std::set<std::string> FContainers;
  std::vector<std::string> FFreeTables;
};

}  // namespace

TMigrationSources FindMigrationSources(const std::vector<std::string>& sources) {
  TSourceFinder finder;
  for (const std::string& source : sources) finder.Add(source);
  return finder.Finish();
}

}  // namespace varkelo
