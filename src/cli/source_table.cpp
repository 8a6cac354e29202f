#include "cli/source_table.h"

#include <filesystem>

#include "base/format_settings.h"

namespace varkelo::cli {

namespace {

constexpr std::size_t kReadAhead = std::size_t{1} << 20;

}  // namespace

void OpenSourceTable(TDbfTable& table, const std::string& path) {
  table.SetName(path);
  table.SetTableName(SourcePath(path));
  table.SetReadOnly(true);
  // The tool walks the table once, front to back.
  table.SetReadAhead(kReadAhead);
  table.SetFormatSettings(TFormatSettings::FromLocale());
  table.Open();
}

std::string SourcePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace varkelo::cli
