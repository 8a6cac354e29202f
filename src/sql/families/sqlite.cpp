// The SQLite family, through the SQLite library: the database is a file
// (the profile's database), reached without host, user or password. Its
// column types are SQLite's; exact decimals are text, since a numeric
// column would keep them as doubles and round beyond 15 digits. Booleans
// are 1 and 0. The bulk load is a prepared INSERT stepped a row at a time in
// one transaction; a single file takes one writer at a time. Counting,
// emptying, the resume check and plain indexes take the standard forms.
#include <limits>

#include "sql/core/sql_literal.h"
#include "sql/drivers/sqlite_driver.h"
#include "sql/families/bulk_load_forms.h"
#include "sql/families/column_naming.h"
#include "sql/families/migration_forms.h"
#include "sql/families/server_family.h"

namespace varkelo {

namespace {

constexpr std::string_view kKindNames[] = {"sqlite"};

// Its keywords.
// clang-format off
constexpr std::string_view kReservedWords[] = {
    "abort", "action", "add", "after", "all", "alter", "always", "analyze", "and", "as", "asc",
    "attach", "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast",
    "check", "collate", "column", "commit", "conflict", "constraint", "create", "cross", "current",
    "current_date", "current_time", "current_timestamp", "database", "default", "deferrable",
    "deferred", "delete", "desc", "detach", "distinct", "do", "drop", "each", "else", "end",
    "escape", "except", "exclude", "exclusive", "exists", "explain", "fail", "filter", "first",
    "following", "for", "foreign", "from", "full", "generated", "glob", "group", "groups",
    "having", "if", "ignore", "immediate", "in", "index", "indexed", "initially", "inner",
    "insert", "instead", "intersect", "into", "is", "isnull", "join", "key", "last", "left",
    "like", "limit", "match", "materialized", "natural", "no", "not", "nothing", "notnull", "null",
    "nulls", "of", "offset", "on", "or", "order", "others", "outer", "over", "partition", "plan",
    "pragma", "preceding", "primary", "query", "raise", "range", "recursive", "references",
    "regexp", "reindex", "release", "rename", "replace", "restrict", "returning", "right",
    "rollback", "row", "rows", "savepoint", "select", "set", "table", "temp", "temporary", "then",
    "ties", "to", "transaction", "trigger", "unbounded", "union", "unique", "update", "using",
    "vacuum", "values", "view", "virtual", "when", "where", "window", "with", "without",
};
// clang-format on

constexpr TNameQuoting kNameQuoting = {
    .Open = '"', .Close = '"', .InLowerCase = false, .ReservedWords = kReservedWords};

constexpr std::string_view kText = "text";
constexpr std::string_view kVarchar = "varchar(#)";
constexpr std::string_view kBlob = "blob";
constexpr std::string_view kInt = "int";
constexpr std::string_view kInteger = "integer";
constexpr std::string_view kBoolean = "boolean";
constexpr std::string_view kReal = "real";
// Text affinity: the digits stay as they were sent.
constexpr std::string_view kDecimalText = "decimal_text(19,4)";
constexpr std::string_view kExactDecimal = "decimal_text(#)";
constexpr std::string_view kDate = "date";
constexpr std::string_view kTime = "time";
constexpr std::string_view kDateTime = "datetime";

// The plain columns are text but for character fields, which keep their
// declared length, integers and bytes.
// clang-format off
constexpr TKindColumns kKindColumns[] = {
    {ftUnknown,     kText,    kText},
    {ftString,      kVarchar, kVarchar},
    {ftSmallint,    kText,    kInteger},
    {ftInteger,     kInt,     kInteger},
    {ftWord,        kText,    kInteger},
    {ftBoolean,     kText,    kBoolean},
    {ftFloat,       kText,    kReal},
    {ftCurrency,    kText,    kReal},
    {ftBCD,         kText,    kDecimalText},
    {ftDate,        kText,    kDate},
    {ftTime,        kText,    kTime},
    {ftDateTime,    kText,    kDateTime},
    {ftBytes,       kBlob,    kBlob},
    {ftVarBytes,    kBlob,    kBlob},
    {ftAutoInc,     kText,    kInteger},
    {ftBlob,        kBlob,    kBlob},
    {ftMemo,        kText,    kText},
    {ftGraphic,     kBlob,    kBlob},
    {ftFmtMemo,     kText,    kText},
    {ftParadoxOle,  kBlob,    kBlob},
    {ftDBaseOle,    kBlob,    kBlob},
    {ftTypedBinary, kBlob,    kBlob},
    {ftCursor,      kText,    kText},
    {ftFixedChar,   kText,    kVarchar},
    {ftWideString,  kText,    kVarchar},
    {ftLargeint,    kText,    kInteger},
};
// clang-format on

constexpr std::string_view kNumberTypes[] = {kInt, kInteger, kReal};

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

// The key is the table's rowid, numbered by the file.
constexpr TTableFrame kTableFrame = {
    .Heading = "-- SQLITE",
    .KeyType = "integer",
    .PrimaryKey = "primary key",
    .PrimaryKeyOwnLine = false,
};

// A backslash is itself.
std::string Literal(std::string_view value) {
  return SingleQuoted(value, bbKept);
}

// A boolean's text as 1 or 0, NULL staying NULL.
constexpr std::string_view kBooleanFromText = "(case ? when 'true' then 1 when 'false' then 0 end)";

class TSqliteInserts final : public TBulkLoadForms {
 public:
  // The driver binds each row's values to the placeholders; bytes come as
  // their hex text, which the session's own function reads.
  std::string LoadStatement(std::string_view table, std::span<const TLoadColumn> columns,
                            bool) const override {
    std::string names;
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) {
        names += ", ";
        values += ", ";
      }
      names += columns[i].Name;
      values += columns[i].Bytes ? "varkelo_bytes(?)" : columns[i].Boolean ? kBooleanFromText : "?";
    }
    return "insert into " + std::string(table) + " (" + names + ") values (" + values + ")";
  }
  std::string TruncateStatement(std::string_view table) const override {
    return "delete from " + std::string(table);
  }
  std::string RowValueLiteral(std::string_view value, const TLoadColumn& column) const override {
    if (column.Bytes) return "X'" + std::string(value.substr(2)) + "'";
    if (column.Boolean) return value == "true" ? "1" : "0";
    return Literal(value);
  }
  std::optional<std::string> SortMemoryStatement(std::int64_t) const override {
    return std::nullopt;
  }
  std::optional<std::string> AddPrimaryKeyStatement(std::string_view) const override {
    return std::nullopt;
  }
};

// What the file gives back for each column type, in the forms the runs
// send: the driver reads whole numbers in decimal, doubles in their
// shortest digits and bytes as their hex text; booleans are 1 and 0, and
// every other value is the text sent.
constexpr TSpelling kBooleanSpellings[] = {{"true", "1"}, {"false", "0"}};
constexpr TColumnText kColumnTexts[] = {
    {kText, "#"}, {kVarchar, "#"},     {kBlob, "#"},
    {kInt, "#"},  {kInteger, "#"},     {kBoolean, "#", kBooleanSpellings},
    {kReal, "#"}, {kDecimalText, "#"}, {kExactDecimal, "#"},
    {kDate, "#"}, {kTime, "#"},        {kDateTime, "#"},
};

constexpr std::string_view kStateTableStatements[] = {
    "create table if not exists varkelo_migration (table_name text primary key, source text not "
    "null, records integer not null, checksum text not null, verified_at text not null default "
    "current_timestamp, run text)",
};

// Foreign keys go unchecked while the jobs load, children perhaps before
// their parents; the relations count the rows that break them afterwards.
constexpr std::string_view kLoadSettings[] = {"pragma foreign_keys = off"};

// No ALTER TABLE adds a key or a default: the script declares them. The
// container's primary key is a unique index, which is what SQLite makes of a
// primary key on other columns than the rowid anyway.
class TSqliteMigration final : public TMigrationForms {
 public:
  explicit TSqliteMigration(const TServerFamily& family) : FFamily(family) {}

  bool DeclaresKeysAtCreation() const override { return true; }
  std::span<const std::string_view> LoadSettings() const override { return kLoadSettings; }
  std::size_t MostJobs() const override { return 1; }

  std::size_t LongestName() const override { return 128; }
  std::string ObjectCountStatement(std::string_view table, std::string_view name) const override {
    return "select count(*) from sqlite_master where type = 'index' and tbl_name = " +
           Literal(CatalogNameOfQuoted(FFamily, table)) +
           " collate nocase and name = " + Literal(name) + " collate nocase";
  }
  std::string_view CurrentTimestamp() const override { return "current_timestamp"; }
  std::string AddPrimaryKeyStatement(std::string_view table, std::string_view name,
                                     std::string_view columns) const override {
    return "create unique index " + std::string(name) + " on " + std::string(table) + " (" +
           std::string(columns) + ")";
  }
  // The rows of the child that break its foreign keys to that parent; a key
  // the parent's columns cannot serve (no unique index) raises.
  std::string OrphanCountStatement(const TForeignKey& key) const override {
    return "select count(*) from pragma_foreign_key_check(" +
           Literal(CatalogNameOfQuoted(FFamily, key.Child)) +
           ") where parent = " + Literal(CatalogNameOfQuoted(FFamily, key.Parent)) +
           " collate nocase";
  }

  std::span<const TColumnText> ColumnTexts() const override { return kColumnTexts; }

  std::span<const std::string_view> StateTableStatements() const override {
    return kStateTableStatements;
  }
  std::string RecordedTablesStatement() const override {
    return "select group_concat(table_name, char(10)) from (select table_name from " +
           std::string(kMigrationStateTable) + " order by table_name)";
  }

 private:
  const TServerFamily& FFamily;
};

class TSqliteFamily final : public TServerFamily {
 public:
  std::span<const std::string_view> KindNames() const override { return kKindNames; }
  std::string_view Name() const override { return "SQLite"; }
  std::unique_ptr<TSqlDriver> OpenDriver(const TSqlSettings& settings) const override {
    return OpenSqliteDriver(settings);
  }

  const TNameQuoting& NameQuoting() const override { return kNameQuoting; }
  std::string QuoteLiteral(std::string_view value) const override { return Literal(value); }
  std::string BinaryLiteral(std::string_view bytes) const override {
    return "X'" + HexBytesText(bytes).substr(2) + "'";
  }
  std::string BooleanLiteral(bool value) const override { return value ? "1" : "0"; }
  const TColumnTypes& ColumnTypes() const override { return kColumnTypes; }
  const TTableFrame& TableFrame() const override { return kTableFrame; }

  // The rowid goes on after the highest key by itself.
  std::optional<std::string> KeySequenceStatement(std::string_view, std::int64_t) const override {
    return std::nullopt;
  }
  std::optional<std::string> ColumnTypeStatement(std::string_view table,
                                                 std::string_view column) const override {
    return "select lower(type) from pragma_table_info(" + Literal(table) +
           ") where name = " + Literal(column) + " collate nocase";
  }

  std::string UpperCaseKey(std::string_view column) const override {
    return "upper(" + std::string(column) + ")";
  }
  // A partial index.
  std::optional<std::string> IndexFilterClause(std::string_view condition) const override {
    return "WHERE " + std::string(condition);
  }

  const TBulkLoadForms* BulkLoad() const override { return &FInserts; }
  const TMigrationForms* Migration() const override { return &FMigration; }

 private:
  TSqliteInserts FInserts;
  TSqliteMigration FMigration{*this};
};

}  // namespace

const TServerFamily& SqliteFamily() {
  static const TSqliteFamily family;
  return family;
}

}  // namespace varkelo
