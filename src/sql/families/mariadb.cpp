// The MariaDB family (MySQL servers too), through MariaDB Connector/C: its
// kind names, column types, backtick quoting, reserved words and statements,
// and its bulk load, LOAD DATA LOCAL INFILE fed by the session itself. Tables
// are utf8mb4 with a binary collation: the default one takes 'abc' and 'ABC'
// as one key. The session keeps backslashes as themselves in literals, so
// quoting doubles single quotes only. Counting, emptying and the resume
// check take the standard forms.
#include "sql/core/sql_literal.h"
#include "sql/drivers/mariadb_driver.h"
#include "sql/families/bulk_load_forms.h"
#include "sql/families/column_naming.h"
#include "sql/families/migration_forms.h"
#include "sql/families/server_family.h"

namespace varkelo {

namespace {

constexpr std::string_view kKindNames[] = {"mariadb", "mysql"};

// The reserved words of MariaDB and of MySQL.
// clang-format off
constexpr std::string_view kReservedWords[] = {
    "accessible", "add", "all", "alter", "analyze", "and", "as", "asc", "asensitive", "before",
    "between", "bigint", "binary", "blob", "both", "by", "call", "cascade", "case", "change",
    "char", "character", "check", "collate", "column", "condition", "constraint", "continue",
    "convert", "create", "cross", "cube", "cume_dist", "current_date", "current_role",
    "current_time", "current_timestamp", "current_user", "cursor", "database", "databases",
    "day_hour", "day_microsecond", "day_minute", "day_second", "dec", "decimal", "declare",
    "default", "delayed", "delete", "delete_domain_id", "dense_rank", "desc", "describe",
    "deterministic", "distinct", "distinctrow", "div", "do_domain_ids", "double", "drop", "dual",
    "each", "else", "elseif", "empty", "enclosed", "escaped", "except", "exists", "exit",
    "explain", "false", "fetch", "first_value", "float", "float4", "float8", "for", "force",
    "foreign", "from", "fulltext", "function", "general", "generated", "get", "grant", "group",
    "grouping", "groups", "having", "high_priority", "hour_microsecond", "hour_minute",
    "hour_second", "if", "ignore", "ignore_domain_ids", "ignore_server_ids", "in", "index",
    "infile", "inner", "inout", "insensitive", "insert", "int", "int1", "int2", "int3", "int4",
    "int8", "integer", "intersect", "interval", "into", "io_after_gtids", "io_before_gtids", "is",
    "iterate", "join", "json_table", "key", "keys", "kill", "lag", "last_value", "lateral",
    "lead", "leading", "leave", "left", "like", "limit", "linear", "lines", "load", "localtime",
    "localtimestamp", "lock", "long", "longblob", "longtext", "loop", "low_priority",
    "master_bind", "master_heartbeat_period", "master_ssl_verify_server_cert", "match",
    "maxvalue", "mediumblob", "mediumint", "mediumtext", "middleint", "minute_microsecond",
    "minute_second", "mod", "modifies", "natural", "no_write_to_binlog", "not", "nth_value",
    "ntile", "null", "numeric", "of", "offset", "on", "optimize", "optimizer_costs", "option",
    "optionally", "or", "order", "out", "outer", "outfile", "over", "page_checksum",
    "parse_vcol_expr", "partition", "percent_rank", "position", "precision", "primary",
    "procedure", "purge", "range", "rank", "read", "read_write", "reads", "real", "recursive",
    "ref_system_id", "references", "regexp", "release", "rename", "repeat", "replace", "require",
    "resignal", "restrict", "return", "returning", "revoke", "right", "rlike", "row",
    "row_number", "rows", "schema", "schemas", "second_microsecond", "select", "sensitive",
    "separator", "set", "show", "signal", "slow", "smallint", "spatial", "specific", "sql",
    "sql_big_result", "sql_calc_found_rows", "sql_small_result", "sqlexception", "sqlstate",
    "sqlwarning", "ssl", "starting", "stats_auto_recalc", "stats_persistent",
    "stats_sample_pages", "stored", "straight_join", "system", "table", "terminated", "then",
    "tinyblob", "tinyint", "tinytext", "to", "trailing", "trigger", "true", "undo", "union",
    "unique", "unlock", "unsigned", "update", "usage", "use", "using", "utc_date", "utc_time",
    "utc_timestamp", "values", "varbinary", "varchar", "varcharacter", "varying", "virtual",
    "when", "where", "while", "window", "with", "write", "xor", "year_month", "zerofill",
};
// clang-format on

constexpr TNameQuoting kNameQuoting = {
    .Open = '`', .Close = '`', .InLowerCase = false, .ReservedWords = kReservedWords};

constexpr std::string_view kVarchar = "varchar(#)";
constexpr std::string_view kLongtext = "longtext";
constexpr std::string_view kLongblob = "longblob";
constexpr std::string_view kSmallint = "smallint";
constexpr std::string_view kInt = "int";
constexpr std::string_view kBigint = "bigint";
constexpr std::string_view kBoolean = "boolean";
constexpr std::string_view kDouble = "double";
constexpr std::string_view kDecimal = "decimal(19,4)";
constexpr std::string_view kExactDecimal = "decimal(#)";
constexpr std::string_view kDate = "date";
constexpr std::string_view kTime = "time(3)";
constexpr std::string_view kDateTime = "datetime(3)";

// The plain columns are varchar as wide as the kind's text forms (an index
// takes no unbounded text), memos long text, and bytes.
// clang-format off
constexpr TKindColumns kKindColumns[] = {
    {ftUnknown,     kVarchar,  kLongtext},
    {ftString,      kVarchar,  kVarchar},
    {ftSmallint,    kVarchar,  kSmallint},
    {ftInteger,     kInt,      kInt},
    {ftWord,        kVarchar,  kInt},
    {ftBoolean,     kVarchar,  kBoolean},
    {ftFloat,       kVarchar,  kDouble},
    {ftCurrency,    kVarchar,  kDouble},
    {ftBCD,         kVarchar,  kDecimal},
    {ftDate,        kVarchar,  kDate},
    {ftTime,        kVarchar,  kTime},
    {ftDateTime,    kVarchar,  kDateTime},
    {ftBytes,       kLongblob, kLongblob},
    {ftVarBytes,    kLongblob, kLongblob},
    {ftAutoInc,     kVarchar,  kInt},
    {ftBlob,        kLongblob, kLongblob},
    {ftMemo,        kLongtext, kLongtext},
    {ftGraphic,     kLongblob, kLongblob},
    {ftFmtMemo,     kLongtext, kLongtext},
    {ftParadoxOle,  kLongblob, kLongblob},
    {ftDBaseOle,    kLongblob, kLongblob},
    {ftTypedBinary, kLongblob, kLongblob},
    {ftCursor,      kVarchar,  kLongtext},
    {ftFixedChar,   kVarchar,  kVarchar},
    {ftWideString,  kVarchar,  kVarchar},
    {ftLargeint,    kVarchar,  kBigint},
};
// clang-format on

constexpr std::string_view kNumberTypes[] = {kSmallint, kInt,     kBigint,
                                             kDouble,   kDecimal, kExactDecimal};

constexpr TColumnTypes kColumnTypes = {
    .Kinds = kKindColumns,
    .UnboundedText = kLongtext,
    .DeclaredWidth = dwTextForm,
    // The widest varchar of four-byte characters.
    .WidestDeclaredWidth = 16383,
    .ExactDecimal = kExactDecimal,
    .WidestExactDecimal = 65,
    .NumberTypes = kNumberTypes,
};
static_assert(KindsAreWhole(kColumnTypes));

constexpr TTableFrame kTableFrame = {
    .Heading = "-- MARIADB",
    .KeyType = "bigint auto_increment",
    .PrimaryKey = "primary key",
    .PrimaryKeyOwnLine = false,
    .TableOptions = "default charset=utf8mb4 collate=utf8mb4_bin",
    .KeyTypeWithoutKey = "bigint not null",
};

std::string Literal(std::string_view value) {
  return SingleQuoted(value, bbKept);
}

std::string_view BooleanWord(bool value) {
  return value ? "true" : "false";
}

class TMariaDbLoad final : public TBulkLoadForms {
 public:
  // The rows in the server's default text format, which is COPY's; bytes and
  // booleans through a variable each, converted as they are stored.
  std::string LoadStatement(std::string_view table, std::span<const TLoadColumn> columns,
                            bool) const override {
    std::string targets;
    std::string conversions;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) targets += ", ";
      const TLoadColumn& column = columns[i];
      if (!column.Bytes && !column.Boolean) {
        targets += column.Name;
        continue;
      }
      const std::string variable = "@v" + std::to_string(i + 1);
      targets += variable;
      conversions += conversions.empty() ? " set " : ", ";
      conversions += column.Name + " = " +
                     (column.Bytes ? "unhex(substr(" + variable + ", 3))"
                                   : "(case " + variable +
                                         " when 'true' then true when 'false' then false end)");
    }
    return "load data local infile 'varkelo-rows' into table " + std::string(table) +
           " character set utf8mb4 fields terminated by '\t' escaped by '\\' lines terminated "
           "by '\n' (" +
           targets + ")" + conversions;
  }
  // Within the run's transaction: a truncate would commit it.
  std::string TruncateStatement(std::string_view table) const override {
    return "delete from " + std::string(table);
  }
  std::string RowValueLiteral(std::string_view value, const TLoadColumn& column) const override {
    if (column.Bytes) return "X'" + std::string(value.substr(2)) + "'";
    if (column.Boolean) return std::string(BooleanWord(value == "true"));
    return Literal(value);
  }
  std::optional<std::string> SortMemoryStatement(std::int64_t) const override {
    return std::nullopt;
  }
  // An auto-increment column must be a key from the table's creation on.
  std::optional<std::string> AddPrimaryKeyStatement(std::string_view) const override {
    return std::nullopt;
  }
};

// What the server gives back for each column type, in the forms the runs
// send (data/canonical_value.h): the driver reads doubles back in their
// shortest digits and bytes as their hex text; booleans print as 1 and 0,
// and times and date-times show their milliseconds only when there are some.
constexpr TSpelling kBooleanSpellings[] = {{"true", "1"}, {"false", "0"}};
constexpr TColumnText kColumnTexts[] = {
    {kVarchar, "#"},
    {kLongtext, "#"},
    {kLongblob, "#"},
    {kSmallint, "#"},
    {kInt, "#"},
    {kBigint, "#"},
    {kBoolean, "#", kBooleanSpellings},
    {kDouble, "#"},
    {kDecimal, "#"},
    {kExactDecimal, "#"},
    {kDate, "#"},
    {kTime,
     "if(microsecond(#) = 0, time_format(#, '%H:%i:%s'), left(time_format(#, "
     "'%H:%i:%s.%f'), 12))"},
    {kDateTime,
     "if(microsecond(#) = 0, date_format(#, '%Y-%m-%dT%H:%i:%s'), "
     "left(date_format(#, '%Y-%m-%dT%H:%i:%s.%f'), 23))"},
};

constexpr std::string_view kStateTableStatements[] = {
    "create table if not exists varkelo_migration (table_name varchar(255) primary key, source "
    "longtext not null, records bigint not null, checksum longtext not null, verified_at "
    "timestamp not null default current_timestamp, run longtext) default charset=utf8mb4 "
    "collate=utf8mb4_bin",
};

class TMariaDbMigration final : public TMigrationForms {
 public:
  explicit TMariaDbMigration(const TServerFamily& family) : FFamily(family) {}

  std::size_t LongestName() const override { return 64; }
  // Constraints (primary, unique and foreign keys) and indexes; a foreign
  // key's constraint is unique in the database, its index in the table.
  std::string ObjectCountStatement(std::string_view table, std::string_view name) const override {
    const std::string where = "table_schema = database() and table_name = " +
                              Literal(CatalogNameOfQuoted(FFamily, table)) + " and ";
    return "select (select count(*) from information_schema.table_constraints where " + where +
           "constraint_name = " + Literal(name) +
           ") + (select count(*) from information_schema.statistics where " + where +
           "index_name = " + Literal(name) + " and seq_in_index = 1)";
  }
  std::string_view CurrentTimestamp() const override { return "(current_timestamp)"; }
  // Every primary key is called PRIMARY.
  std::string PrimaryKeyName(std::string_view) const override { return "PRIMARY"; }
  std::string DropConstraintStatement(std::string_view table,
                                      std::string_view name) const override {
    return "alter table " + std::string(table) + " drop foreign key " + std::string(name);
  }

  std::span<const TColumnText> ColumnTexts() const override { return kColumnTexts; }

  std::span<const std::string_view> StateTableStatements() const override {
    return kStateTableStatements;
  }
  std::string MarkVerifiedStatement(std::string_view table, std::string_view source,
                                    std::int64_t records, std::string_view checksum,
                                    std::string_view run) const override {
    return "insert into " + std::string(kMigrationStateTable) +
           " (table_name, source, records, checksum, run) values (" + Literal(table) + ", " +
           Literal(source) + ", " + std::to_string(records) + ", " + Literal(checksum) + ", " +
           Literal(run) +
           ") on duplicate key update source = values(source), records = values(records), "
           "checksum = values(checksum), run = values(run), verified_at = current_timestamp";
  }
  // The separator is a line feed as it stands: the session reads no escapes.
  std::string RecordedTablesStatement() const override {
    return "select group_concat(table_name order by table_name separator '\n') from " +
           std::string(kMigrationStateTable);
  }

 private:
  const TServerFamily& FFamily;
};

class TMariaDbFamily final : public TServerFamily {
 public:
  std::span<const std::string_view> KindNames() const override { return kKindNames; }
  std::string_view Name() const override { return "MariaDB"; }
  std::unique_ptr<TSqlDriver> OpenDriver(const TSqlSettings& settings) const override {
    return OpenMariaDbDriver(settings);
  }

  const TNameQuoting& NameQuoting() const override { return kNameQuoting; }
  std::string QuoteLiteral(std::string_view value) const override { return Literal(value); }
  std::string BinaryLiteral(std::string_view bytes) const override {
    return "X'" + HexBytesText(bytes).substr(2) + "'";
  }
  std::string BooleanLiteral(bool value) const override { return std::string(BooleanWord(value)); }
  const TColumnTypes& ColumnTypes() const override { return kColumnTypes; }
  const TTableFrame& TableFrame() const override { return kTableFrame; }

  // A counter set below the highest key goes on after it.
  std::optional<std::string> KeySequenceStatement(std::string_view table,
                                                  std::int64_t last) const override {
    return "alter table " + std::string(table) + " auto_increment = " + std::to_string(last + 1);
  }
  std::optional<std::string> ColumnTypeStatement(std::string_view table,
                                                 std::string_view column) const override {
    return "select column_type from information_schema.columns where table_schema = database() "
           "and table_name = " +
           Literal(table) + " and column_name = " + Literal(column);
  }

  // The server indexes no expression: the column's own order serves the
  // lookups, case-sensitive under the binary collation.
  std::string UpperCaseKey(std::string_view column) const override { return std::string(column); }
  // No partial indexes.
  std::optional<std::string> IndexFilterClause(std::string_view) const override {
    return std::nullopt;
  }

  const TBulkLoadForms* BulkLoad() const override { return &FLoad; }
  const TMigrationForms* Migration() const override { return &FMigration; }

 private:
  TMariaDbLoad FLoad;
  TMariaDbMigration FMigration{*this};
};

}  // namespace

const TServerFamily& MariaDbFamily() {
  static const TMariaDbFamily family;
  return family;
}

}  // namespace varkelo
