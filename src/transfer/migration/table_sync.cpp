// Sending a sync's changes to one table, a chunk at a time.
#include "transfer/migration/table_sync.h"

#include "sql/families/bulk_load_forms.h"
#include "sql/families/migration_forms.h"

namespace varkelo {

namespace {

// Bytes of rows, and keys, gathered before they are sent.
constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr std::size_t kChunkKeys = 1000;

constexpr std::string_view kStage = "varkelo_sync_stage";

std::string LoadStatement(const TServerFamily& family, std::string_view table,
                          const std::vector<std::string>& columns) {
  std::vector<TLoadColumn> loaded;
  for (const std::string& column : columns) loaded.push_back({column});
  return family.BulkLoad()->LoadStatement(table, loaded, false);
}

}  // namespace

TTableSync::TTableSync(TSqlConnection& connection, std::string table,
                       std::vector<std::string> columns)
    : FConnection(connection),
      FForms(*connection.Family()->Migration()->Sync()),
      FTable(std::move(table)),
      FColumns(std::move(columns)) {}

void TTableSync::Insert(std::string_view row) {
  FInserts.append(row).append("\n");
  if (FInserts.size() >= kChunkBytes) Flush();
}

void TTableSync::Update(std::string_view row) {
  FUpdates.append(row).append("\n");
  if (FUpdates.size() >= kChunkBytes) Flush();
}

void TTableSync::Delete(std::int64_t key) {
  FDeletes.push_back(key);
  if (FDeletes.size() >= kChunkKeys) Flush();
}

void TTableSync::Finish() {
  Flush();
  if (FStaged) FConnection.Execute(FForms.DropStageStatement(kStage));
  FStaged = false;
}

void TTableSync::Flush() {
  const TServerFamily& family = *FConnection.Family();
  if (!FDeletes.empty()) {
    FConnection.Execute(FForms.DeleteKeysStatement(FTable, FDeletes));
    FDeletes.clear();
  }
  if (!FUpdates.empty()) {
    if (!FStaged) FConnection.Execute(FForms.StageStatement(kStage, FTable));
    FStaged = true;
    const std::unique_ptr<TSqlCopyIn> copy =
        FConnection.BeginCopy(LoadStatement(family, kStage, FColumns));
    copy->AddRows(FUpdates);
    copy->Finish();
    FConnection.Execute(FForms.UpdateFromStageStatement(FTable, kStage, FColumns));
    FConnection.Execute(FForms.EmptyStageStatement(kStage));
    FUpdates.clear();
  }
  if (!FInserts.empty()) {
    const std::unique_ptr<TSqlCopyIn> copy =
        FConnection.BeginCopy(LoadStatement(family, FTable, FColumns));
    copy->AddRows(FInserts);
    copy->Finish();
    FInserts.clear();
  }
}

}  // namespace varkelo
