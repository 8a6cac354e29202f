// Opening the source tables, and their reading during a run.
#include "transfer/tables/table_opening.h"

#include <filesystem>

#include "dbf/dbf_table.h"

namespace varkelo {

namespace {

constexpr std::size_t kReadAhead = std::size_t{1} << 20;

}  // namespace

std::unique_ptr<TSourceTable> NewSourceTable() {
  return std::make_unique<TDbfTable>();
}

void OpenSourceTable(TSourceTable& table, const std::string& path, TSourceAccess access) {
  table.SetName(path);
  if (access == saReadOnly) table.SetReadAhead(kReadAhead);
  table.SetFormatSettings(TFormatSettings::FromLocale());
  table.OpenFile(SourcePath(path), access);
}

void OpenMigrationTable(TSourceTable& table, const std::string& file,
                        const TFormatSettings& settings, TMissingMemo missingMemo) {
  table.SetReadAhead(kReadAhead);
  table.SetMissingMemo(missingMemo);
  table.SetFormatSettings(settings);
  table.OpenFile(file, saReadOnly);
}

TWholeTableRead::TWholeTableRead(TSourceTable& table) : FTable(table), FBefore(table.ReadAhead()) {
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
