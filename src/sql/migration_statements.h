// The statements of a database migration that differ between server families:
// a family that has them (TMigrationForms, in its row of the family table)
// can take a migration, one without cannot, having no way to verify what it
// holds. Table and column names go in as they come: already quoted by
// ColumnName. Names of constraints and indexes go in plain, as the server
// folds them; every other value as a literal.
//
// The verification reads the table back in key-column order, each column as
// the text the run sent for its value (in COPY's text format), which the
// family gives back through the expression of the column's type, or spelt
// otherwise as that type's spellings say (TColumnText); a NULL as NULL.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varkelo {

// A value the runs send in one spelling that the server prints in another.
struct TSpelling {
  std::string_view Sent;
  std::string_view Read;
};

// The canonical text of a column of one type: an expression in which "#"
// stands for the column, and the values it prints otherwise than they were
// sent. A bare column is the cheapest reading: the server then skips
// evaluating the select list.
struct TColumnText {
  // A type as the family's column table writes it ("varchar(#)").
  std::string_view ColumnType;
  std::string_view Expression;
  std::span<const TSpelling> Spellings = {};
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

  // The verification: the statements the session runs first, for the forms
  // the column texts rely on (the ordering part of the date style stays);
  std::span<const std::string_view> ReadBackSettings;
  // a COPY ... TO STDOUT of the table's rows in key-column
  // order, each column's canonical text (the expression of its type with
  // "#" replaced by the column) in the order given.
  std::string (*ReadBackStatement)(std::string_view table, std::span<const std::string> texts);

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
std::string PgReadBackStatement(std::string_view table, std::span<const std::string> texts);
inline constexpr std::string_view kPgCreateStateTable =
    "create table if not exists varkelo_migration (table_name text primary key, source text not "
    "null, records bigint not null, checksum text not null, verified_at timestamp not null "
    "default now())";
std::string PgMarkVerifiedStatement(std::string_view table, std::string_view source,
                                    std::int64_t records, std::string_view checksum);
std::string PgVerifiedStatement(std::string_view table, std::string_view source);
std::string PgForgetStatement(std::string_view table);

}  // namespace varkelo
