/*
 * Works out the folders a table is looked up in. The program's folder comes from the
 * /proc/self/exe link, or the working folder when that link cannot be read. Relative table folders
 * are joined to a base folder and normalised, and every result ends in '/'.
 */
#include "dbf/dbf_table_path.h"

#include <filesystem>
#include <system_error>

namespace varkelo {

std::string ApplicationPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return WithTrailingSlash(std::filesystem::current_path(error).string());
  return WithTrailingSlash(program.parent_path().string());
}

std::string DbfBasePath() {
  // Computed on the first call only; later calls return the same copy even if the working folder
  // has changed since.
  static const std::string base = ApplicationPath();
  return base;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string ResolveTableFolder(std::string_view folder, std::string_view base) {
  if (!folder.empty() && folder.front() == '/') return WithTrailingSlash(folder);
  const std::filesystem::path relative(folder);
  const std::filesystem::path joined =
      base.empty() ? relative : std::filesystem::path(WithTrailingSlash(base)) / relative;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(joined, error);
  // If the working folder cannot be read, the joined path is kept as it is, so the result may stay
  // relative.
  if (error) full = joined;
  return WithTrailingSlash(full.lexically_normal().string());
}

}  // namespace varkelo
