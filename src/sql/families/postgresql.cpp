// The PostgreSQL family, through libpq: its kind names, column types,
// quoting, reserved words and statements, its COPY bulk load and its forms
// of a migration. Counting, emptying, the resume check, plain indexes and a
// migration's keys take the standard forms.
#include <limits>

#include "sql/core/sql_literal.h"
#include "sql/drivers/pg_driver.h"
#include "sql/families/bulk_load_forms.h"
#include "sql/families/column_naming.h"
#include "sql/families/migration_forms.h"
#include "sql/families/server_family.h"

namespace varkelo {

namespace {

constexpr std::string_view kKindNames[] = {"postgresql", "postgresql-7", "postgresql-8"};

// Its reserved keywords and those that may only name a function or a type.
// clang-format off
constexpr std::string_view kReservedWords[] = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
    "binary", "both", "case", "cast", "check", "collate", "collation", "column", "concurrently",
    "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
    "current_schema", "current_time", "current_timestamp", "current_user", "default", "deferrable",
    "desc", "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign",
    "freeze", "from", "full", "grant", "group", "having", "ilike", "in", "initially", "inner",
    "intersect", "into", "is", "isnull", "join", "lateral", "leading", "left", "like", "limit",
    "localtime", "localtimestamp", "natural", "not", "notnull", "null", "offset", "on", "only",
    "or", "order", "outer", "overlaps", "placing", "primary", "references", "returning", "right",
    "select", "session_user", "similar", "some", "symmetric", "system_user", "table",
    "tablesample", "then", "to", "trailing", "true", "union", "unique", "user", "using",
    "variadic", "verbose", "when", "where", "window", "with",
};
// clang-format on

constexpr TNameQuoting kNameQuoting = {
    .Open = '"', .Close = '"', .InLowerCase = true, .ReservedWords = kReservedWords};

constexpr std::string_view kText = "text";
constexpr std::string_view kVarchar = "varchar(#)";
constexpr std::string_view kBytea = "bytea";
constexpr std::string_view kSmallint = "smallint";
constexpr std::string_view kInt = "int";
constexpr std::string_view kInteger = "integer";
constexpr std::string_view kBigint = "bigint";
constexpr std::string_view kBoolean = "boolean";
constexpr std::string_view kDoublePrecision = "double precision";
constexpr std::string_view kNumeric = "numeric(19,4)";
constexpr std::string_view kExactDecimal = "numeric(#)";
constexpr std::string_view kDate = "date";
constexpr std::string_view kTime = "time";
constexpr std::string_view kTimestamp = "timestamp";

// The plain columns are text but for character fields, which keep their
// length, integers and bytes.
// clang-format off
constexpr TKindColumns kKindColumns[] = {
    {ftUnknown,     kText,    kText},
    {ftString,      kVarchar, kVarchar},
    {ftSmallint,    kText,    kSmallint},
    {ftInteger,     kInt,     kInteger},
    {ftWord,        kText,    kInteger},
    {ftBoolean,     kText,    kBoolean},
    {ftFloat,       kText,    kDoublePrecision},
    {ftCurrency,    kText,    kDoublePrecision},
    {ftBCD,         kText,    kNumeric},
    {ftDate,        kText,    kDate},
    {ftTime,        kText,    kTime},
    {ftDateTime,    kText,    kTimestamp},
    {ftBytes,       kBytea,   kBytea},
    {ftVarBytes,    kBytea,   kBytea},
    {ftAutoInc,     kText,    kInteger},
    {ftBlob,        kBytea,   kBytea},
    {ftMemo,        kText,    kText},
    {ftGraphic,     kBytea,   kBytea},
    {ftFmtMemo,     kText,    kText},
    {ftParadoxOle,  kBytea,   kBytea},
    {ftDBaseOle,    kBytea,   kBytea},
    {ftTypedBinary, kBytea,   kBytea},
    {ftCursor,      kText,    kText},
    {ftFixedChar,   kText,    kVarchar},
    {ftWideString,  kText,    kVarchar},
    {ftLargeint,    kText,    kBigint},
};
// clang-format on

constexpr std::string_view kNumberTypes[] = {kSmallint,        kInt,    kInteger, kBigint,
                                             kDoublePrecision, kNumeric};

constexpr TColumnTypes kColumnTypes = {
    .Kinds = kKindColumns,
    .UnboundedText = kText,
    .DeclaredWidth = dwFieldSize,
    .WidestDeclaredWidth = std::numeric_limits<std::int32_t>::max(),
    .ExactDecimal = kExactDecimal,
    .WidestExactDecimal = 1000,
    .NumberTypes = kNumberTypes,
};
static_assert(KindsAreWhole(kColumnTypes));

constexpr TTableFrame kTableFrame = {
    .Heading = "-- POSTGRESQL",
    .KeyType = "serial",
    .PrimaryKey = "primary key",
    .PrimaryKeyOwnLine = false,
};

// What the server gives back for each column type, in the forms the runs
// send (data/canonical_value.h), so that a row read back is the row sent.
// A double prints its shortest digits, with an exponent below 1e-4 and from
// 1e15, where the canonical form has one below 1e-7 and from 1e21 only, and
// with at least two exponent digits; and where the canonical form's whole
// part is longer than the shortest digits it spells the double's exact whole
// value, which the server reaches through bigint (a double from 2^63 on is a
// multiple of 2048, so a 256th of it is whole and fits). Amounts and exact
// decimals print their scale's places, as the canonical form does (whole
// numbers and decimals go as they are: their output is their text); bytes
// print in bytea's hex form and dates as ISO dates under the settings the
// reading makes (for dates a fraction of the cost of to_char, and the same
// for every date a table can hold); booleans print as t and f; times and
// date-times show milliseconds only when there are some.
constexpr TSpelling kBooleanSpellings[] = {{"true", "t"}, {"false", "f"}};
constexpr std::string_view kReadBackSettings[] = {"set DateStyle = 'ISO'",
                                                  "set bytea_output = 'hex'"};
constexpr TColumnText kColumnTexts[] = {
    {kText, "#"},
    {kVarchar, "#"},
    {kBytea, "#"},
    {kSmallint, "#"},
    {kInt, "#"},
    {kInteger, "#"},
    {kBigint, "#"},
    {kBoolean, "#", kBooleanSpellings},
    {kDoublePrecision,
     "case when (#)::text ~ 'e\\+(1[5-9]|20)$' and # = trunc(#) and abs(#) < 9.2e18 "
     "then (#)::bigint::text "
     "when (#)::text ~ 'e\\+(1[5-9]|20)$' and # = trunc(#) "
     "then ((# / 256)::bigint::numeric * 256)::text "
     "when (#)::text ~ 'e(-0[5-7]|\\+(1[5-9]|20))$' then (#)::text::numeric::text "
     "else regexp_replace((#)::text, 'e([+-])0*([0-9])', 'e\\1\\2') end"},
    {kNumeric, "#"},
    {kExactDecimal, "#"},
    {kDate, "#"},
    {kTime, "regexp_replace(to_char((#)::interval, 'HH24:MI:SS.MS'), '\\.000$', '')"},
    {kTimestamp, "regexp_replace(to_char(#, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), '\\.000$', '')"},
};

constexpr std::string_view kStateTableStatements[] = {
    "create table if not exists varkelo_migration (table_name text primary key, source text not "
    "null, records bigint not null, checksum text not null, verified_at timestamp not null "
    "default now(), run text)",
    "alter table varkelo_migration add column if not exists run text",
};

// The connection keeps standard_conforming_strings on: a backslash is itself.
std::string Literal(std::string_view value) {
  return SingleQuoted(value, bbKept);
}

class TPostgreSqlCopy final : public TBulkLoadForms {
 public:
  std::string LoadStatement(std::string_view table, std::span<const TLoadColumn> columns,
                            bool freeze) const override {
    std::string statement = "copy " + std::string(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) statement += ", ";
      statement += columns[i].Name;
    }
    statement += ") from stdin";
    if (freeze) statement += " with (freeze)";
    return statement;
  }
  std::string TruncateStatement(std::string_view table) const override {
    return "truncate table " + std::string(table);
  }
  // Bytes travel as their hex text, which bytea reads as its hex input.
  std::string RowValueLiteral(std::string_view value, const TLoadColumn& column) const override {
    return column.Bytes ? Literal(value) + "::bytea" : Literal(value);
  }
  std::optional<std::string> SortMemoryStatement(std::int64_t kibibytes) const override {
    return "set local maintenance_work_mem = '" + std::to_string(kibibytes) + "kB'";
  }
  std::optional<std::string> AddPrimaryKeyStatement(std::string_view table) const override {
    return "alter table " + std::string(table) + " add primary key (" + std::string(kKeyColumn) +
           ")";
  }
};

class TPostgreSqlSync final : public TSyncForms {
 public:
  std::string DeferrableStatement(std::string_view table, std::string_view name) const override {
    return "alter table " + std::string(table) + " alter constraint " + std::string(name) +
           " deferrable initially immediate";
  }
  std::string DropTableStatement(std::string_view table) const override {
    return "drop table " + std::string(table) + " cascade";
  }
  std::string_view DeferConstraintsStatement() const override {
    return "set constraints all deferred";
  }
  std::string StageStatement(std::string_view stage, std::string_view table) const override {
    return "create temporary table " + std::string(stage) + " (like " + std::string(table) +
           ") on commit drop";
  }
  std::string EmptyStageStatement(std::string_view stage) const override {
    return "truncate table " + std::string(stage);
  }
  std::string UpdateFromStageStatement(std::string_view table, std::string_view stage,
                                       std::span<const std::string> columns) const override {
    std::string statement = "update " + std::string(table) + " t set ";
    for (std::size_t i = 0; i < columns.size(); ++i)
      statement += (i > 0 ? ", " : "") + columns[i] + " = s." + columns[i];
    return statement + " from " + std::string(stage) + " s where t." + std::string(kKeyColumn) +
           " = s." + std::string(kKeyColumn);
  }
};

class TPostgreSqlMigration final : public TMigrationForms {
 public:
  // Deferrable, so that a later sync can change parents and children in any
  // order within its transaction.
  std::string AddForeignKeyStatement(const TForeignKey& key) const override {
    return TMigrationForms::AddForeignKeyStatement(key) + " deferrable initially immediate";
  }
  std::size_t LongestName() const override { return 63; }
  std::string ObjectCountStatement(std::string_view table, std::string_view name) const override {
    const std::string relation = "to_regclass(" + Literal(table) + ")";
    return "select (select count(*) from pg_constraint where conrelid = " + relation +
           " and conname = " + Literal(name) +
           ") + (select count(*) from pg_index i join pg_class c on c.oid = i.indexrelid where "
           "i.indrelid = " +
           relation + " and c.relname = " + Literal(name) + ")";
  }
  std::string_view CurrentTimestamp() const override { return "now()"; }

  std::span<const TColumnText> ColumnTexts() const override { return kColumnTexts; }
  std::span<const std::string_view> ReadBackSettings() const override { return kReadBackSettings; }
  std::string ReadBackStatement(std::string_view table,
                                std::span<const std::string> texts) const override {
    return "copy (select " + ColumnList(texts) + " from " + std::string(table) + " order by " +
           std::string(kKeyColumn) + ") to stdout";
  }

  std::span<const std::string_view> StateTableStatements() const override {
    return kStateTableStatements;
  }
  std::string RecordedTablesStatement() const override {
    return "select string_agg(table_name, E'\\n' order by table_name collate \"C\") from " +
           std::string(kMigrationStateTable);
  }
  const TSyncForms* Sync() const override { return &FSync; }

 private:
  TPostgreSqlSync FSync;
};

class TPostgreSqlFamily final : public TServerFamily {
 public:
  std::span<const std::string_view> KindNames() const override { return kKindNames; }
  std::string_view Name() const override { return "PostgreSQL"; }
  std::unique_ptr<TSqlDriver> OpenDriver(const TSqlSettings& settings) const override {
    return OpenPgDriver(settings);
  }

  const TNameQuoting& NameQuoting() const override { return kNameQuoting; }
  std::string QuoteLiteral(std::string_view value) const override { return Literal(value); }
  std::string BinaryLiteral(std::string_view bytes) const override {
    return "'" + HexBytesText(bytes) + "'::bytea";
  }
  const TColumnTypes& ColumnTypes() const override { return kColumnTypes; }
  const TTableFrame& TableFrame() const override { return kTableFrame; }

  // The serial column's sequence; it cannot be set to 0, and "1, false"
  // makes 1 its next value.
  std::optional<std::string> KeySequenceStatement(std::string_view table,
                                                  std::int64_t last) const override {
    return "select setval(pg_get_serial_sequence(" + Literal(table) + ", " + Literal(kKeyColumn) +
           "), " + (last > 0 ? std::to_string(last) : std::string("1, false")) + ")";
  }
  std::optional<std::string> ColumnTypeStatement(std::string_view table,
                                                 std::string_view column) const override {
    return "select format_type(atttypid, atttypmod) from pg_attribute where attrelid = "
           "to_regclass(" +
           Literal(table) + ") and attname = " + Literal(column) +
           " and attnum > 0 and not attisdropped";
  }

  std::string UpperCaseKey(std::string_view column) const override {
    return "upper(" + std::string(column) + ")";
  }
  // A partial index.
  std::optional<std::string> IndexFilterClause(std::string_view condition) const override {
    return "WHERE " + std::string(condition);
  }

  const TBulkLoadForms* BulkLoad() const override { return &FCopy; }
  const TMigrationForms* Migration() const override { return &FMigration; }

 private:
  TPostgreSqlCopy FCopy;
  TPostgreSqlMigration FMigration;
};

}  // namespace

const TServerFamily& PostgreSqlFamily() {
  static const TPostgreSqlFamily family;
  return family;
}

}  // namespace varkelo
