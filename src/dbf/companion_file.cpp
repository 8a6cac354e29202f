/*
 * Finds a file by its exact path first. Failing that, it scans the path's folder for a regular
 * file whose name matches ignoring ASCII case. File-system errors are never raised: they end the
 * scan and leave what was found so far.
 */
#include "dbf/companion_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace varkelo {

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::optional<std::string> FindCompanionFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path wanted(path);
  if (fs::is_regular_file(wanted, error)) return path;
  // A bare name is searched in the current folder and returned bare.
  const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const std::string name = wanted.filename().string();
  std::optional<std::string> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (!SameIgnoringAsciiCase(candidate, name) || !it->is_regular_file(error)) continue;
    // Of several matches, the least name in byte order wins, so the result does not depend on
    // listing order: DATA.FPT beats data.fpt.
    if (!found || candidate < fs::path(*found).filename().string())
      found = (wanted.has_parent_path() ? folder / candidate : fs::path(candidate)).string();
  }
  return found;
}

}  // namespace varkelo
