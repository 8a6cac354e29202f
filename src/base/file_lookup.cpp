// Case-insensitive file lookup in one folder.
#include "base/file_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/ascii_case.h"
#include "base/file_handle.h"

namespace varkelo {

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
  // When the exact name exists, the folder is not scanned at all.
  if (FileExists(path)) return path;
  const std::filesystem::path asked(path);
  const std::string name = asked.filename().string();
  if (name.empty()) return std::nullopt;
  // A bare name is searched for in the current folder.
  const std::filesystem::path folder = asked.has_parent_path() ? asked.parent_path() : ".";
  std::error_code error;
  std::optional<std::string> found;
  // An error while opening or reading the folder ends the scan quietly, and whatever was found so
  // far is returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    // When several names match, such as DATA.FPT and data.fpt, the smallest by byte order wins,
    // whatever order the folder lists them in.
    if (!found || candidate < std::filesystem::path(*found).filename().string()) {
      found = (asked.has_parent_path() ? asked.parent_path() / candidate
                                       : std::filesystem::path(candidate))
                  .string();
    }
  }
  return found;
}

}  // namespace varkelo
