// Opening the source table, and its reading during a run.
#include "transfer/source_table.h"

#include <filesystem>

#include "base/format_settings.h"

namespace varkelo {

namespace {

constexpr std::size_t kReadAhead = std::size_t{1} << 20;
// The wizard's setting for the table it opens.
constexpr int kWizardTableLevel = 4;

}  // namespace

void OpenSourceTable(TDbfTable& table, const std::string& path, TSourceAccess access) {
  table.SetName(path);
  table.SetTableName(SourcePath(path));
  if (access == saReadOnly) {
    table.SetReadOnly(true);
    table.SetReadAhead(kReadAhead);
  } else {
    table.SetTableLevel(kWizardTableLevel);
    table.SetReadOnly(false);
  }
  table.SetFormatSettings(TFormatSettings::FromLocale());
  table.Open();
}

TWholeTableRead::TWholeTableRead(TDbfTable& table) : FTable(table), FBefore(table.ReadAhead()) {
  if (FBefore < kReadAhead) FTable.SetReadAhead(kReadAhead);
}

TWholeTableRead::~TWholeTableRead() {
  if (FBefore < kReadAhead) FTable.SetReadAhead(FBefore);
}

std::string SourcePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace varkelo
