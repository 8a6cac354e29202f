// The SQL Server family, through FreeTDS DB-Library: its kind name, column
// types, quoting, reserved words and statements. It has no bulk load (the
// batch mode sends INSERTs) and takes no migration: no form of the server's
// gives back a double in its shortest digits, which the verification compares.
// Counting, emptying, the resume check and plain indexes take the standard
// forms.
#include "base/ascii_case.h"
#include "sql/core/sql_literal.h"
#include "sql/drivers/mssql_driver.h"
#include "sql/families/server_family.h"

namespace varkelo {

namespace {

constexpr std::string_view kKindNames[] = {"mssql"};

// Its reserved keywords.
// clang-format off
constexpr std::string_view kReservedWords[] = {
    "add", "all", "alter", "and", "any", "as", "asc", "authorization", "backup", "begin",
    "between", "break", "browse", "bulk", "by", "cascade", "case", "check", "checkpoint", "close",
    "clustered", "coalesce", "collate", "column", "commit", "compute", "constraint", "contains",
    "containstable", "continue", "convert", "create", "cross", "current", "current_date",
    "current_time", "current_timestamp", "current_user", "cursor", "database", "dbcc",
    "deallocate", "declare", "default", "delete", "deny", "desc", "disk", "distinct",
    "distributed", "double", "drop", "dump", "else", "end", "errlvl", "escape", "except", "exec",
    "execute", "exists", "exit", "external", "fetch", "file", "fillfactor", "for", "foreign",
    "freetext", "freetexttable", "from", "full", "function", "goto", "grant", "group", "having",
    "holdlock", "identity", "identity_insert", "identitycol", "if", "in", "index", "inner",
    "insert", "intersect", "into", "is", "join", "key", "kill", "left", "like", "lineno", "load",
    "merge", "national", "nocheck", "nonclustered", "not", "null", "nullif", "of", "off",
    "offsets", "on", "open", "opendatasource", "openquery", "openrowset", "openxml", "option",
    "or", "order", "outer", "over", "percent", "pivot", "plan", "precision", "primary", "print",
    "proc", "procedure", "public", "raiserror", "read", "readtext", "reconfigure", "references",
    "replication", "restore", "restrict", "return", "revert", "revoke", "right", "rollback",
    "rowcount", "rowguidcol", "rule", "save", "schema", "securityaudit", "select",
    "semantickeyphrasetable", "semanticsimilaritydetailstable", "semanticsimilaritytable",
    "session_user", "set", "setuser", "shutdown", "some", "statistics", "system_user", "table",
    "tablesample", "textsize", "then", "to", "top", "tran", "transaction", "trigger", "truncate",
    "try_convert", "tsequal", "union", "unique", "unpivot", "update", "updatetext", "use", "user",
    "values", "varying", "view", "waitfor", "when", "where", "while", "with", "writetext",
};
// clang-format on

constexpr TNameQuoting kNameQuoting = {
    .Open = '[', .Close = ']', .InLowerCase = false, .ReservedWords = kReservedWords};

constexpr std::string_view kVarchar = "varchar(#)";
constexpr std::string_view kVarcharMax = "varchar(max)";
constexpr std::string_view kVarbinaryMax = "varbinary(max)";
constexpr std::string_view kSmallint = "smallint";
constexpr std::string_view kInt = "int";
constexpr std::string_view kBigint = "bigint";
constexpr std::string_view kBit = "bit";
constexpr std::string_view kFloat = "float";
constexpr std::string_view kDecimal = "decimal(19,4)";
constexpr std::string_view kDate = "date";
constexpr std::string_view kTime = "time";
constexpr std::string_view kDatetime2 = "datetime2";

// The plain columns are varchar as wide as the kind's text forms, and bytes.
// clang-format off
constexpr TKindColumns kKindColumns[] = {
    {ftUnknown,     kVarchar,      kVarcharMax},
    {ftString,      kVarchar,      kVarchar},
    {ftSmallint,    kVarchar,      kSmallint},
    {ftInteger,     kVarchar,      kInt},
    {ftWord,        kVarchar,      kInt},
    {ftBoolean,     kVarchar,      kBit},
    {ftFloat,       kVarchar,      kFloat},
    {ftCurrency,    kVarchar,      kFloat},
    {ftBCD,         kVarchar,      kDecimal},
    {ftDate,        kVarchar,      kDate},
    {ftTime,        kVarchar,      kTime},
    {ftDateTime,    kVarchar,      kDatetime2},
    {ftBytes,       kVarbinaryMax, kVarbinaryMax},
    {ftVarBytes,    kVarbinaryMax, kVarbinaryMax},
    {ftAutoInc,     kVarchar,      kInt},
    {ftBlob,        kVarbinaryMax, kVarbinaryMax},
    {ftMemo,        kVarchar,      kVarcharMax},
    {ftGraphic,     kVarbinaryMax, kVarbinaryMax},
    {ftFmtMemo,     kVarchar,      kVarcharMax},
    {ftParadoxOle,  kVarbinaryMax, kVarbinaryMax},
    {ftDBaseOle,    kVarbinaryMax, kVarbinaryMax},
    {ftTypedBinary, kVarbinaryMax, kVarbinaryMax},
    {ftCursor,      kVarchar,      kVarcharMax},
    {ftFixedChar,   kVarchar,      kVarchar},
    {ftWideString,  kVarchar,      kVarchar},
    {ftLargeint,    kVarchar,      kBigint},
};
// clang-format on

constexpr std::string_view kNumberTypes[] = {kSmallint, kInt, kBigint, kFloat, kDecimal};

constexpr TColumnTypes kColumnTypes = {
    .Kinds = kKindColumns,
    .UnboundedText = kVarcharMax,
    .DeclaredWidth = dwTextForm,
    // The widest varchar the server declares with a length.
    .WidestDeclaredWidth = 8000,
    .ExactDecimal = "decimal(#)",
    .WidestExactDecimal = 38,
    .NumberTypes = kNumberTypes,
};
static_assert(KindsAreWhole(kColumnTypes));

constexpr TTableFrame kTableFrame = {
    .Heading = "-- MSSQL",
    .KeyType = "int IDENTITY(1,1)",
    .PrimaryKey = "PRIMARY KEY",
    .PrimaryKeyOwnLine = true,
};

class TMsSqlFamily final : public TServerFamily {
 public:
  std::span<const std::string_view> KindNames() const override { return kKindNames; }
  std::string_view Name() const override { return "SQL Server"; }
  std::unique_ptr<TSqlDriver> OpenDriver(const TSqlSettings& settings) const override {
    return OpenMsSqlDriver(settings);
  }

  const TNameQuoting& NameQuoting() const override { return kNameQuoting; }
  // The server would drop a backslash before a line break (a line continuation).
  std::string QuoteLiteral(std::string_view value) const override {
    return SingleQuoted(value, bbLineContinuation);
  }
  // An empty 0x is the empty binary value too.
  std::string BinaryLiteral(std::string_view bytes) const override {
    return "0x" + AsciiUpperCase(HexBytesText(bytes).substr(2));
  }
  const TColumnTypes& ColumnTypes() const override { return kColumnTypes; }
  const TTableFrame& TableFrame() const override { return kTableFrame; }

  // The identity column numbers the rows by itself.
  std::optional<std::string> KeySequenceStatement(std::string_view, std::int64_t) const override {
    return std::nullopt;
  }
  std::optional<std::string> ColumnTypeStatement(std::string_view,
                                                 std::string_view) const override {
    return std::nullopt;
  }

  // The server compares without regard to case under its usual collations.
  std::string UpperCaseKey(std::string_view column) const override { return std::string(column); }
  // A filtered index.
  std::optional<std::string> IndexFilterClause(std::string_view condition) const override {
    return "WHERE " + std::string(condition);
  }

  const TBulkLoadForms* BulkLoad() const override { return nullptr; }
  const TMigrationForms* Migration() const override { return nullptr; }
};

}  // namespace

const TServerFamily& MsSqlFamily() {
  static const TMsSqlFamily family;
  return family;
}

}  // namespace varkelo
