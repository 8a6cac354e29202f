// The changes a sync makes to one table, as the comparison with its file
// meets them (table_verification.h), inside the sync's transaction: rows
// for new records go in through the family's bulk load, rows that differ
// are loaded into a stage and updated from it, rows without their record
// are deleted by key. They gather in memory a chunk at a time only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sql/sql_connection.h"
#include "transfer/migration/table_verification.h"

namespace varkelo {

class TTableSync final : public TRowMending {
 public:
  // `columns`: the table's columns as the rows give them (quoted), the key
  // column last.
  TTableSync(TSqlConnection& connection, std::string table, std::vector<std::string> columns);
  TTableSync(const TTableSync&) = delete;
  TTableSync& operator=(const TTableSync&) = delete;

  void Insert(std::string_view row) override;
  void Update(std::string_view row) override;
  void Delete(std::int64_t key) override;
  // Sends what is gathered; the stage goes.
  void Finish();

 private:
  void Flush();

  TSqlConnection& FConnection;
  const TSyncForms& FForms;
  const std::string FTable;
  const std::vector<std::string> FColumns;
  std::string FInserts;
  std::string FUpdates;
  std::vector<std::int64_t> FDeletes;
  bool FStaged = false;
};

}  // namespace varkelo
