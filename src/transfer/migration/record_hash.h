// The verification's hash of a record, as the server hashes the row it became
// (sql/migration_statements.h): the record's values read as the run reads
// them to send them (the canonical forms under typed columns, the wizard's
// text forms under plain ones, bytes as lower-case hexadecimal), then the
// row text of its position and those values, then the first 8 bytes of its
// MD5.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/md5.h"
#include "dbf/dbf_table.h"
#include "transfer/values/table_text.h"

namespace varkelo {

class TRecordHasher {
 public:
  // The table open; with `includeDeleted` each record's deletion flag is the
  // last column.
  TRecordHasher(TDbfTable& table, bool typed, bool includeDeleted);

  // The MD5 of the current record's row text at position k. A value the run
  // could not have sent raises ETransferError naming the record and field.
  TMd5Digest RowDigest(std::int64_t position);
  // Each column's part of the current record's row text, hashed as the
  // server hashes it: the first 16 hexadecimal digits of its MD5.
  std::vector<std::string> ColumnHashes();

 private:
  // The current record's part for value i (the deleted column after the
  // fields), appended to `out`.
  void AppendPart(std::size_t i, std::string& out);

  TDbfTable& FTable;
  const bool FTyped;
  const bool FIncludeDeleted;
  std::vector<TField*> FFields;
  std::unique_ptr<TTableText> FText;
  std::string FValue;
  std::string FRow;
  TMd5 FMd5;
};

// The first 16 hexadecimal digits of a digest, and the number they spell.
std::string HashHex(const TMd5Digest& digest);
std::uint64_t HashNumber(const TMd5Digest& digest);

}  // namespace varkelo
