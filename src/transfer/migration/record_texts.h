// The verification's local side of a record: each value as the run read it
// to send it (the canonical forms under typed columns, the wizard's text
// forms under plain ones, bytes as lower-case hexadecimal), which is the
// text the server gives back for the column it became
// (sql/migration_statements.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "transfer/values/table_text.h"

namespace varkelo {

class TRecordTexts {
 public:
  // The table open; with `includeDeleted` each record's deletion flag is the
  // last column.
  TRecordTexts(TDbfTable& table, bool typed, bool includeDeleted);

  std::size_t Columns() const { return FFields.size() + (FIncludeDeleted ? 1 : 0); }
  // Column i of the current record, valid until the next call; none for a
  // value sent as NULL. A value the run could not have sent raises
  // ETransferError naming the record and field.
  std::optional<std::string_view> Text(std::size_t i);

 private:
  TDbfTable& FTable;
  const bool FTyped;
  const bool FIncludeDeleted;
  std::vector<TField*> FFields;
  std::unique_ptr<TTableText> FText;
  std::string FValue;
  std::string FHex;
};

}  // namespace varkelo
