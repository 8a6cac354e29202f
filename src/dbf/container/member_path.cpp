// Resolving a container table's stored path inside the container's folder.
#include "dbf/container/member_path.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "base/file_lookup.h"

namespace varkelo {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The parts between separators, without empty and "." parts.
std::vector<std::string> PartsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (!IsSeparator(c)) {
      part.push_back(c);
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

// Absolute paths, drive letters (also "C:name", relative to a drive's own
// folder) and ".." parts name places the container does not own.
bool CouldLeaveFolder(std::string_view path, const std::vector<std::string>& parts) {
  if (IsSeparator(path.front()) || path.find(':') != std::string_view::npos) return true;
  return std::any_of(parts.begin(), parts.end(),
                     [](const std::string& part) { return part == ".."; });
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path realFile = std::filesystem::canonical(file, error);
  if (error) return false;
  const std::filesystem::path realFolder = std::filesystem::canonical(folder, error);
  if (error) return false;
  const auto [folderEnd, fileAt] =
      std::mismatch(realFolder.begin(), realFolder.end(), realFile.begin(), realFile.end());
  return folderEnd == realFolder.end() && fileAt != realFile.end();
}

}  // namespace

TMemberPath ResolveMemberPath(const std::filesystem::path& containerFolder, std::string_view path) {
  const std::vector<std::string> parts = PartsOf(path);
  if (parts.empty()) return {mpEmpty, {}};
  if (CouldLeaveFolder(path, parts)) return {mpLeavesFolder, {}};
  const std::filesystem::path folder = containerFolder.empty() ? "." : containerFolder;
  std::filesystem::path found = folder;
  for (const std::string& part : parts) {
    const std::optional<std::string> match = FindFileIgnoringCase((found / part).string());
    if (!match) return {mpNoFile, {}};
    found = *match;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(found, error)) return {mpNoFile, {}};
  // A link among the parts may still point elsewhere.
  if (!IsInside(found, folder)) return {mpLeavesFolder, {}};
  return {mpFound, found.string()};
}

}  // namespace varkelo
