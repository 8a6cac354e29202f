// PostgreSQL's statements of a migration: the catalogue look-up of constraints
// and indexes, column defaults, the verification's hashes and the state table.
#include "sql/migration_statements.h"

#include "sql/core/sql_dialect.h"
#include "sql/server_family.h"

namespace varkelo {

namespace {

std::string Literal(std::string_view value) {
  return QuoteLiteral(sdPostgreSql, value);
}

// Every row with its position k in key order and its columns' canonical
// texts as c1..cn.
std::string PositionedRows(std::string_view table, std::span<const std::string> texts) {
  std::string rows = "select row_number() over (order by " + std::string(kKeyColumn) + ") as k";
  for (std::size_t i = 0; i < texts.size(); ++i)
    rows += ", " + texts[i] + " as c" + std::to_string(i + 1);
  return rows + " from " + std::string(table);
}

// Column i's part of the row text.
std::string Part(std::size_t i) {
  return "quote_nullable(c" + std::to_string(i + 1) + ")";
}

std::string RowText(std::size_t columns) {
  std::string text = "concat_ws(',', k";
  for (std::size_t i = 0; i < columns; ++i) text += ", " + Part(i);
  return text + ")";
}

std::string HexHash(const std::string& text) {
  return "left(md5(convert_to(" + text + ", 'UTF8')), 16)";
}

constexpr std::string_view kTwoTo64 = "18446744073709551616";

}  // namespace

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

std::string PgBlockSumsStatement(std::string_view table, std::span<const std::string> texts,
                                 std::int64_t blockRows) {
  const std::string modulus(kTwoTo64);
  return "select coalesce(string_agg(n::text || ':' || s::text, ',' order by b), '') from "
         "(select (k - 1) / " +
         std::to_string(blockRows) + " as b, count(*) as n, (sum(h) % " + modulus + " + " +
         modulus + ") % " + modulus + " as s from (select k, ('x' || " +
         HexHash(RowText(texts.size())) + ")::bit(64)::bigint as h from (" +
         PositionedRows(table, texts) + ") r) hashed group by 1) blocks";
}

std::string PgRowHashesStatement(std::string_view table, std::span<const std::string> texts,
                                 std::int64_t first, std::int64_t last) {
  return "select coalesce(string_agg(" + HexHash(RowText(texts.size())) +
         ", ',' order by k), '') from (" + PositionedRows(table, texts) + ") r where k between " +
         std::to_string(first) + " and " + std::to_string(last);
}

std::string PgColumnHashesStatement(std::string_view table, std::span<const std::string> texts,
                                    std::int64_t position) {
  std::string hashes;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) hashes += " || ',' || ";
    hashes += HexHash(Part(i));
  }
  if (hashes.empty()) hashes = "''";
  return "select " + hashes + " from (" + PositionedRows(table, texts) +
         ") r where k = " + std::to_string(position);
}

std::string PgMarkVerifiedStatement(std::string_view table, std::string_view source,
                                    std::int64_t records, std::string_view checksum) {
  return "insert into " + std::string(kMigrationStateTable) +
         " (table_name, source, records, checksum) values (" + Literal(table) + ", " +
         Literal(source) + ", " + std::to_string(records) + ", " + Literal(checksum) +
         ") on conflict (table_name) do update set source = excluded.source, records = "
         "excluded.records, checksum = excluded.checksum, verified_at = now()";
}

std::string PgVerifiedStatement(std::string_view table, std::string_view source) {
  return "select records from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table) + " and source = " + Literal(source);
}

std::string PgForgetStatement(std::string_view table) {
  return "delete from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table);
}

}  // namespace varkelo
