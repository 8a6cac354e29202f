// The statements of a database migration that differ between server families:
// a family that has them (TMigrationForms, in its row of the family table)
// can take a migration, one without cannot, having no way to verify what it
// holds. Table and column names go in as they come: already quoted by
// ColumnName. Names of constraints and indexes go in plain, as the server
// folds them; every other value as a literal.
//
// The verification's hashes, the same on both sides:
// - a column's canonical text is the text the run sent for its value, which
//   the family gives back through the expression of the column's type
//   (TColumnText); a NULL has none;
// - a column's part of a row's text is NULL for NULL, else its canonical text
//   as a quoted literal: between single quotes, each quote and backslash
//   doubled, with an E before it when the text holds a backslash (what
//   quote_nullable gives: one call per column, the cheapest unambiguous
//   form the server has);
// - a row's text is its position k (1..n in key-column order) in decimal,
//   then each column's part after a ",";
// - a row's hash is the first 8 bytes of the MD5 of its text in UTF-8, read
//   as a big-endian two's complement number;
// - the rows are summed in blocks by position, block b holding rows
//   b * B + 1 .. (b + 1) * B, each sum taken modulo 2^64 (unsigned).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varkelo {

// The canonical text of a column of one type: an expression in which "#"
// stands for the column.
struct TColumnText {
  // A type as the family's column table writes it ("varchar(#)").
  std::string_view ColumnType;
  std::string_view Expression;
};

struct TMigrationForms {
  std::span<const TColumnText> ColumnTexts;
  // The expression of a default that is the moment of the insert.
  std::string_view CurrentTimestamp;
  // The longest name of a constraint or index the server keeps whole.
  std::size_t LongestName;

  // A whole number: how many constraints and indexes of the table have that name.
  std::string (*ObjectCountStatement)(std::string_view table, std::string_view name);
  // The column's default value made `value` (a literal or CurrentTimestamp).
  std::string (*ColumnDefaultStatement)(std::string_view table, std::string_view column,
                                        std::string_view value);

  // The verification, over the columns' canonical texts (each the
  // expression of its type with "#" replaced by the column):
  // for each block of `blockRows` rows its count of rows and its sum, in
  // decimal, as "count:sum", joined by "," in block order (empty for a
  // table without rows);
  std::string (*BlockSumsStatement)(std::string_view table, std::span<const std::string> texts,
                                    std::int64_t blockRows);
  // the first 16 hexadecimal digits of the MD5 of each row text from
  // position `first` to `last`, joined by ",";
  std::string (*RowHashesStatement)(std::string_view table, std::span<const std::string> texts,
                                    std::int64_t first, std::int64_t last);
  // the same for each column's part of the row text at `position`.
  std::string (*ColumnHashesStatement)(std::string_view table, std::span<const std::string> texts,
                                       std::int64_t position);

  // The migration's own table on the server (kMigrationStateTable): one row
  // per verified table with its source file, record count and checksum.
  std::string_view CreateStateTable;
  std::string (*MarkVerifiedStatement)(std::string_view table, std::string_view source,
                                       std::int64_t records, std::string_view checksum);
  // The records of the table as verified from that source; no row when it
  // is not recorded so.
  std::string (*VerifiedStatement)(std::string_view table, std::string_view source);
  std::string (*ForgetStatement)(std::string_view table);
};

inline constexpr std::string_view kMigrationStateTable = "varkelo_migration";

// PostgreSQL's statements (its forms are in the family table).
std::string PgObjectCountStatement(std::string_view table, std::string_view name);
std::string PgColumnDefaultStatement(std::string_view table, std::string_view column,
                                     std::string_view value);
std::string PgBlockSumsStatement(std::string_view table, std::span<const std::string> texts,
                                 std::int64_t blockRows);
std::string PgRowHashesStatement(std::string_view table, std::span<const std::string> texts,
                                 std::int64_t first, std::int64_t last);
std::string PgColumnHashesStatement(std::string_view table, std::span<const std::string> texts,
                                    std::int64_t position);
inline constexpr std::string_view kPgCreateStateTable =
    "create table if not exists varkelo_migration (table_name text primary key, source text not "
    "null, records bigint not null, checksum text not null, verified_at timestamp not null "
    "default now())";
std::string PgMarkVerifiedStatement(std::string_view table, std::string_view source,
                                    std::int64_t records, std::string_view checksum);
std::string PgVerifiedStatement(std::string_view table, std::string_view source);
std::string PgForgetStatement(std::string_view table);

}  // namespace varkelo
