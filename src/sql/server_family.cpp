// The server family table: one row per family, with the destination columns
// of each family's field kinds beside it.
#include "sql/server_family.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "base/ascii_case.h"
#include "sql/drivers/mssql_driver.h"
#include "sql/drivers/pg_driver.h"
#include "sql/reserved_words.h"
#include "sql/server_statements.h"

namespace varkelo {

namespace {

constexpr std::size_t kFieldKindCount = ftLargeint + 1;

// Each column type once; the families' tables below pick from them.
constexpr std::string_view kText = "text";
constexpr std::string_view kVarchar = "varchar(#)";
constexpr std::string_view kVarcharMax = "varchar(max)";
constexpr std::string_view kBytea = "bytea";
constexpr std::string_view kVarbinaryMax = "varbinary(max)";
constexpr std::string_view kSmallint = "smallint";
constexpr std::string_view kInt = "int";
constexpr std::string_view kInteger = "integer";
constexpr std::string_view kBigint = "bigint";
constexpr std::string_view kBoolean = "boolean";
constexpr std::string_view kBit = "bit";
constexpr std::string_view kDoublePrecision = "double precision";
constexpr std::string_view kFloat = "float";
constexpr std::string_view kNumeric = "numeric(19,4)";
constexpr std::string_view kExactDecimal = "numeric(#)";
constexpr std::string_view kDecimal = "decimal(19,4)";
constexpr std::string_view kDate = "date";
constexpr std::string_view kTime = "time";
constexpr std::string_view kTimestamp = "timestamp";
constexpr std::string_view kDatetime2 = "datetime2";

// The column types above that hold numbers.
constexpr std::string_view kNumberTypes[] = {kSmallint,        kInt,   kInteger, kBigint,
                                             kDoublePrecision, kFloat, kNumeric, kDecimal};

// PostgreSQL's plain columns are text but for character fields, which keep
// their length, integers and bytes.
// clang-format off
constexpr std::array<TKindColumns, kFieldKindCount> kPostgreSqlColumns = {{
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
}};

// SQL Server's plain columns are varchar as wide as the kind's text forms,
// and bytes.
constexpr std::array<TKindColumns, kFieldKindCount> kMsSqlColumns = {{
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
}};
// clang-format on

// What PostgreSQL gives back for each column type, in the forms the runs
// send (data/canonical_value.h), so that a row read back is the row sent.
// A double prints its shortest digits, with an exponent below 1e-4 and from
// 1e15, where the canonical form has one below 1e-7 and from 1e21 only, and
// with at least two exponent digits; and where the canonical form's whole
// part is longer than the shortest digits it spells the double's exact whole
// value, which PostgreSQL reaches through bigint (a double from 2^63 on is a
// multiple of 2048, so a 256th of it is whole and fits). Amounts and exact
// decimals print their scale's places, as the canonical form does (whole
// numbers and decimals go as they are: their output is their text); bytes
// print in bytea's hex form and dates as ISO dates under the settings the
// reading makes (for dates a fraction of the cost of to_char, and the same
// for every date a table can hold); booleans print as t and f; times and
// date-times show milliseconds only when there are some.
constexpr TSpelling kBooleanSpellings[] = {{"true", "t"}, {"false", "f"}};
constexpr std::string_view kPostgreSqlReadBackSettings[] = {"set DateStyle = 'ISO'",
                                                            "set bytea_output = 'hex'"};
constexpr TColumnText kPostgreSqlColumnTexts[] = {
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

constexpr TMigrationForms kPostgreSqlMigration = {
    .ColumnTexts = kPostgreSqlColumnTexts,
    .CurrentTimestamp = "now()",
    .LongestName = 63,
    .ObjectCountStatement = PgObjectCountStatement,
    .ColumnDefaultStatement = PgColumnDefaultStatement,
    .ReadBackSettings = kPostgreSqlReadBackSettings,
    .ReadBackStatement = PgReadBackStatement,
    .CreateStateTable = kPgCreateStateTable,
    .MarkVerifiedStatement = PgMarkVerifiedStatement,
    .VerifiedStatement = PgVerifiedStatement,
    .ForgetStatement = PgForgetStatement,
};

constexpr std::string_view kPostgreSqlKinds[] = {"postgresql", "postgresql-7", "postgresql-8"};
constexpr std::string_view kMsSqlKinds[] = {"mssql"};

constexpr TServerFamily kFamilies[] = {
    {
        .Dialect = sdPostgreSql,
        .KindNames = kPostgreSqlKinds,
        .OpenDriver = OpenPgDriver,
        .BulkCopy = true,
        .ScriptHeading = "-- POSTGRESQL",
        .KeyType = "serial",
        .PrimaryKey = "primary key",
        .PrimaryKeyOwnLine = false,
        .Columns = kPostgreSqlColumns,
        .UnboundedText = kText,
        .DeclaredWidth = dwFieldSize,
        .WidestDeclaredWidth = std::numeric_limits<std::int32_t>::max(),
        .ExactDecimal = kExactDecimal,
        .WidestExactDecimal = 1000,
        .QuoteOpen = '"',
        .QuoteClose = '"',
        .QuotesInLowerCase = true,
        .ReservedWords = kPostgreSqlReserved,
        .UpperCaseKey = "upper(#)",
        .IndexFilter = "WHERE #",
        .KeySequenceStatement = SetSerialStatement,
        .ColumnTypeStatement = ColumnTypeStatement,
        .Migration = &kPostgreSqlMigration,
    },
    {
        .Dialect = sdMsSql,
        .KindNames = kMsSqlKinds,
        .OpenDriver = OpenMsSqlDriver,
        .BulkCopy = false,
        .ScriptHeading = "-- MSSQL",
        .KeyType = "int IDENTITY(1,1)",
        .PrimaryKey = "PRIMARY KEY",
        .PrimaryKeyOwnLine = true,
        .Columns = kMsSqlColumns,
        .UnboundedText = kVarcharMax,
        .DeclaredWidth = dwTextForm,
        // The widest varchar SQL Server declares with a length.
        .WidestDeclaredWidth = 8000,
        .ExactDecimal = "decimal(#)",
        .WidestExactDecimal = 38,
        .QuoteOpen = '[',
        .QuoteClose = ']',
        .QuotesInLowerCase = false,
        .ReservedWords = kMsSqlReserved,
        // SQL Server compares without regard to case under its usual collations.
        .UpperCaseKey = "#",
        .IndexFilter = "WHERE #",
        .KeySequenceStatement = nullptr,
        .ColumnTypeStatement = nullptr,
        // No form of SQL Server's gives back a double in its shortest digits,
        // which the verification compares.
        .Migration = nullptr,
    },
};

constexpr bool RowsAreWhole() {
  for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
    const TServerFamily& family = kFamilies[f];
    if (family.Dialect != static_cast<TSqlDialect>(f)) return false;
    if (family.Columns.size() != kFieldKindCount) return false;
    for (std::size_t i = 0; i < family.Columns.size(); ++i)
      if (family.Columns[i].Kind != static_cast<TFieldType>(i)) return false;
    if (family.UpperCaseKey.find('#') == std::string_view::npos) return false;
    if (family.ExactDecimal.find('#') == std::string_view::npos) return false;
    if (family.IndexFilter.find('#') == std::string_view::npos) return false;
  }
  return true;
}
static_assert(RowsAreWhole(),
              "one family per dialect in the dialects' order, each with one row per field kind "
              "in the kinds' order");

bool IsPlainIdentifier(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string ReplaceMark(std::string_view pattern, std::string_view value) {
  const std::size_t mark = pattern.find('#');
  if (mark == std::string_view::npos) return std::string(pattern);
  return std::string(pattern.substr(0, mark)) + std::string(value) +
         std::string(pattern.substr(mark + 1));
}

// Whether a column type as a script declares it ("numeric(10,2)") is of the
// family table's type (its "#" standing for the width, or precision and scale).
bool DeclaresType(std::string_view type, std::string_view declared) {
  const std::size_t mark = type.find('#');
  if (mark == std::string_view::npos) return type == declared;
  const std::string_view before = type.substr(0, mark);
  const std::string_view after = type.substr(mark + 1);
  if (declared.size() <= before.size() + after.size() || !declared.starts_with(before) ||
      !declared.ends_with(after))
    return false;
  const std::string_view width =
      declared.substr(before.size(), declared.size() - before.size() - after.size());
  return width.find_first_not_of("0123456789,") == std::string_view::npos;
}

}  // namespace

const TServerFamily* ServerFamilyOf(std::string_view kindName) {
  for (const TServerFamily& family : kFamilies)
    if (std::find(family.KindNames.begin(), family.KindNames.end(), kindName) !=
        family.KindNames.end())
      return &family;
  return nullptr;
}

const TServerFamily& ServerFamily(TSqlDialect dialect) {
  return kFamilies[dialect];
}

std::vector<std::string_view> ServerKindNames() {
  std::vector<std::string_view> names;
  for (const TServerFamily& family : kFamilies)
    names.insert(names.end(), family.KindNames.begin(), family.KindNames.end());
  std::sort(names.begin(), names.end());
  return names;
}

std::string UnknownServerKindMessage(std::string_view kindName) {
  std::string allowed;
  for (const std::string_view name : ServerKindNames()) {
    if (!allowed.empty()) allowed += ", ";
    allowed += name;
  }
  return "Tipo di server sconosciuto: \"" + std::string(kindName) + "\" (ammessi: " + allowed +
         ").";
}

std::string ColumnName(const TServerFamily& family, std::string_view name) {
  const std::string lower = AsciiLowerCase(name);
  const bool reserved = std::find(family.ReservedWords.begin(), family.ReservedWords.end(),
                                  lower) != family.ReservedWords.end();
  if (IsPlainIdentifier(name) && !reserved) return std::string(name);
  std::string quoted(1, family.QuoteOpen);
  for (const char c : family.QuotesInLowerCase ? std::string_view(lower) : name) {
    quoted += c;
    if (c == family.QuoteClose) quoted += family.QuoteClose;
  }
  quoted += family.QuoteClose;
  return quoted;
}

std::string CatalogColumnName(const TServerFamily& family, std::string_view name) {
  return family.QuotesInLowerCase ? AsciiLowerCase(name) : std::string(name);
}

std::string ColumnType(const TServerFamily& family, TFieldType kind, TColumnTyping typing,
                       std::optional<std::int32_t> width) {
  const TKindColumns& columns = family.Columns[kind < family.Columns.size() ? kind : ftUnknown];
  const std::string_view type = typing == ctTyped ? columns.Typed : columns.Plain;
  if (type.find('#') == std::string_view::npos) return std::string(type);
  if (!width || *width > family.WidestDeclaredWidth) return std::string(family.UnboundedText);
  return ReplaceMark(type, std::to_string(*width));
}

std::string DigitsColumnType(const TServerFamily& family, const TDecimalDigits& digits) {
  constexpr std::int32_t kIntegerDigits = 9;
  constexpr std::int32_t kLargeIntegerDigits = 18;
  if (!digits.Exact) return std::string(family.Columns[ftFloat].Typed);
  if (digits.Scale <= 0 && digits.Width <= kIntegerDigits)
    return std::string(family.Columns[ftInteger].Typed);
  if (digits.Scale <= 0 && digits.Width <= kLargeIntegerDigits)
    return std::string(family.Columns[ftLargeint].Typed);
  const std::int32_t precision = std::clamp(digits.Width, 1, family.WidestExactDecimal);
  const std::int32_t scale = std::clamp(digits.Scale, 0, precision);
  return ReplaceMark(family.ExactDecimal,
                     scale > 0 ? std::to_string(precision) + "," + std::to_string(scale)
                               : std::to_string(precision));
}

std::string UpperCaseKey(const TServerFamily& family, std::string_view column) {
  return ReplaceMark(family.UpperCaseKey, column);
}

std::optional<TColumnReading> ColumnReading(const TServerFamily& family,
                                            std::string_view columnType, std::string_view column) {
  if (family.Migration == nullptr) return std::nullopt;
  for (const TColumnText& text : family.Migration->ColumnTexts) {
    if (!DeclaresType(text.ColumnType, columnType)) continue;
    std::string expression;
    std::string_view rest = text.Expression;
    for (std::size_t mark = rest.find('#'); mark != std::string_view::npos; mark = rest.find('#')) {
      expression.append(rest.substr(0, mark)).append(column);
      rest.remove_prefix(mark + 1);
    }
    return TColumnReading{expression.append(rest), text.Spellings};
  }
  return std::nullopt;
}

std::string IndexFilterClause(const TServerFamily& family, std::string_view condition) {
  return ReplaceMark(family.IndexFilter, condition);
}

bool ColumnHoldsNumbers(const TServerFamily& family, TFieldType kind, TColumnTyping typing) {
  const TKindColumns& columns = family.Columns[kind < family.Columns.size() ? kind : ftUnknown];
  const std::string_view type = typing == ctTyped ? columns.Typed : columns.Plain;
  return std::find(std::begin(kNumberTypes), std::end(kNumberTypes), type) !=
         std::end(kNumberTypes);
}

std::vector<std::string> CreateTableScript(const TServerFamily& family, std::string_view table,
                                           const std::vector<std::string>& columns,
                                           TPrimaryKeyTiming timing) {
  const std::string key = std::string(kKeyColumn);
  std::vector<std::string> lines = {std::string(family.ScriptHeading),
                                    "CREATE TABLE " + std::string(table) + " ("};
  std::string keyColumn = key + " " + std::string(family.KeyType);
  if (timing == pkWithTable && !family.PrimaryKeyOwnLine)
    keyColumn += " " + std::string(family.PrimaryKey);
  lines.push_back(std::move(keyColumn));
  lines.insert(lines.end(), columns.begin(), columns.end());
  if (timing == pkWithTable && family.PrimaryKeyOwnLine)
    lines.push_back(std::string(family.PrimaryKey) + " (" + key + ")");
  // A comma after every line of the list but its last.
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) lines[i] += ",";
  lines.emplace_back(")");
  return lines;
}

}  // namespace varkelo
