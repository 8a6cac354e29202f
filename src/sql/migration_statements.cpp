// PostgreSQL's statements of a migration: the catalogue look-up of constraints
// and indexes, column defaults, the verification's reading and the state table.
#include "sql/migration_statements.h"

#include "sql/core/sql_dialect.h"
#include "sql/server_family.h"
#include "sql/server_statements.h"

namespace varkelo {

namespace {

// Quoted by PostgreSQL's rules for literals.
std::string Literal(std::string_view value) {
  return QuoteLiteral(sdPostgreSql, value);
}

}  // namespace

// Adds the table's constraints of that name to its indexes of that name. A primary key or unique
// constraint has a backing index that usually shares its name, so such a name counts 2.
// to_regclass gives NULL for an unknown table, so both counts are 0 and no error is raised.
std::string PgObjectCountStatement(std::string_view table, std::string_view name) {
  const std::string relation = "to_regclass(" + Literal(table) + ")";
  return "select (select count(*) from pg_constraint where conrelid = " + relation +
         " and conname = " + Literal(name) +
         ") + (select count(*) from pg_index i join pg_class c on c.oid = i.indexrelid where "
         "i.indrelid = " +
         relation + " and c.relname = " + Literal(name) + ")";
}

std::string PgColumnDefaultStatement(std::string_view table, std::string_view column,
                                     std::string_view value) {
  return "alter table " + std::string(table) + " alter column " + std::string(column) +
         " set default " + std::string(value);
}

// The texts are the columns' canonical expressions, in the order the checksum reader expects.
std::string PgReadBackStatement(std::string_view table, std::span<const std::string> texts) {
  return "copy (select " + ColumnList(texts) + " from " + std::string(table) + " order by " +
         std::string(kKeyColumn) + ") to stdout";
}

// Upserts on table_name, so a table keeps at most one row: a new verification replaces source,
// records and checksum and resets verified_at to now(). The insert leaves verified_at to its
// default.
std::string PgMarkVerifiedStatement(std::string_view table, std::string_view source,
                                    std::int64_t records, std::string_view checksum) {
  return "insert into " + std::string(kMigrationStateTable) +
         " (table_name, source, records, checksum) values (" + Literal(table) + ", " +
         Literal(source) + ", " + std::to_string(records) + ", " + Literal(checksum) +
         ") on conflict (table_name) do update set source = excluded.source, records = "
         "excluded.records, checksum = excluded.checksum, verified_at = now()";
}

// Gives a row only when both the table and the source match, so a table verified from another file
// reads as not verified.
std::string PgVerifiedStatement(std::string_view table, std::string_view source) {
  return "select records from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table) + " and source = " + Literal(source);
}

// Removes the table's row whatever source it was verified from.
std::string PgForgetStatement(std::string_view table) {
  return "delete from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table);
}

}  // namespace varkelo
