// Opening a migration's source table.
#include "transfer/migration/migration_source.h"

namespace varkelo {

namespace {

constexpr std::size_t kReadAhead = std::size_t{1} << 20;

}  // namespace

void OpenMigrationTable(TDbfTable& table, const std::string& file,
                        const TFormatSettings& settings) {
  table.SetTableName(file);
  table.SetReadOnly(true);
  table.SetReadAhead(kReadAhead);
  table.SetFormatSettings(settings);
  table.Open();
}

}  // namespace varkelo
