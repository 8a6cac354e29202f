// A family's bulk load: rows in COPY text (core/copy_text.h) streamed into a
// table by one statement through TSqlConnection::BeginCopy, far faster than
// INSERTs. The copy mode loads a whole table so, and the batch mode each of
// its transactions; a family without it takes INSERTs only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varkelo {

// A column a load fills: its name as statements take it, and whether it
// takes bytes (sent as their hex text, core/sql_literal.h) or a boolean
// (sent as true or false), which a server without such input converts.
struct TLoadColumn {
  std::string Name;
  bool Bytes = false;
  bool Boolean = false;
};

class TBulkLoadForms {
 public:
  virtual ~TBulkLoadForms() = default;

  // The statement that streams rows into the columns. `freeze`: the table
  // was created or emptied (TruncateStatement) in this transaction, so its
  // rows may go in frozen: nobody else sees them before the commit, and
  // whatever reads them first finds nothing left to mark on them.
  virtual std::string LoadStatement(std::string_view table, std::span<const TLoadColumn> columns,
                                    bool freeze) const = 0;
  // Empties a table at once; in a transaction, what a frozen load needs.
  virtual std::string TruncateStatement(std::string_view table) const = 0;
  // A value as a row carries it (unescaped) as the literal of the INSERT
  // that stands for the row: it is told, and replays a failed load.
  virtual std::string RowValueLiteral(std::string_view value, const TLoadColumn& column) const = 0;

  // After a load into a table created without its primary key
  // (pkAfterLoad): memory to sort the keys in, for this transaction only
  // (none where the server sizes it by itself),
  virtual std::optional<std::string> SortMemoryStatement(std::int64_t kibibytes) const = 0;
  // and the key column made the primary key; none where the key column must
  // be the key from the table's creation on (its rows then get their keys as
  // they come).
  virtual std::optional<std::string> AddPrimaryKeyStatement(std::string_view table) const = 0;
};

}  // namespace varkelo
