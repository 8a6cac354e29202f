// Protocol names, literal quoting, date orders and bulk-load statements of the
// two server families.
#include "sql/sql_dialect.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "sql/sql_error.h"

namespace varkelo {

namespace {

// The words each server reserves: as a column name they must be quoted.
// PostgreSQL: its reserved keywords and those that may only name a function
// or a type. SQL Server: its reserved keywords.
constexpr std::string_view kPostgreSqlReserved[] = {
    "all",
    "analyse",
    "analyze",
    "and",
    "any",
    "array",
    "as",
    "asc",
    "asymmetric",
    "authorization",
    "binary",
    "both",
    "case",
    "cast",
    "check",
    "collate",
    "collation",
    "column",
    "concurrently",
    "constraint",
    "create",
    "cross",
    "current_catalog",
    "current_date",
    "current_role",
    "current_schema",
    "current_time",
    "current_timestamp",
    "current_user",
    "default",
    "deferrable",
    "desc",
    "distinct",
    "do",
    "else",
    "end",
    "except",
    "false",
    "fetch",
    "for",
    "foreign",
    "freeze",
    "from",
    "full",
    "grant",
    "group",
    "having",
    "ilike",
    "in",
    "initially",
    "inner",
    "intersect",
    "into",
    "is",
    "isnull",
    "join",
    "lateral",
    "leading",
    "left",
    "like",
    "limit",
    "localtime",
    "localtimestamp",
    "natural",
    "not",
    "notnull",
    "null",
    "offset",
    "on",
    "only",
    "or",
    "order",
    "outer",
    "overlaps",
    "placing",
    "primary",
    "references",
    "returning",
    "right",
    "select",
    "session_user",
    "similar",
    "some",
    "symmetric",
    "system_user",
    "table",
    "tablesample",
    "then",
    "to",
    "trailing",
    "true",
    "union",
    "unique",
    "user",
    "using",
    "variadic",
    "verbose",
    "when",
    "where",
    "window",
    "with",
};
constexpr std::string_view kMsSqlReserved[] = {
    "add",
    "all",
    "alter",
    "and",
    "any",
    "as",
    "asc",
    "authorization",
    "backup",
    "begin",
    "between",
    "break",
    "browse",
    "bulk",
    "by",
    "cascade",
    "case",
    "check",
    "checkpoint",
    "close",
    "clustered",
    "coalesce",
    "collate",
    "column",
    "commit",
    "compute",
    "constraint",
    "contains",
    "containstable",
    "continue",
    "convert",
    "create",
    "cross",
    "current",
    "current_date",
    "current_time",
    "current_timestamp",
    "current_user",
    "cursor",
    "database",
    "dbcc",
    "deallocate",
    "declare",
    "default",
    "delete",
    "deny",
    "desc",
    "disk",
    "distinct",
    "distributed",
    "double",
    "drop",
    "dump",
    "else",
    "end",
    "errlvl",
    "escape",
    "except",
    "exec",
    "execute",
    "exists",
    "exit",
    "external",
    "fetch",
    "file",
    "fillfactor",
    "for",
    "foreign",
    "freetext",
    "freetexttable",
    "from",
    "full",
    "function",
    "goto",
    "grant",
    "group",
    "having",
    "holdlock",
    "identity",
    "identity_insert",
    "identitycol",
    "if",
    "in",
    "index",
    "inner",
    "insert",
    "intersect",
    "into",
    "is",
    "join",
    "key",
    "kill",
    "left",
    "like",
    "lineno",
    "load",
    "merge",
    "national",
    "nocheck",
    "nonclustered",
    "not",
    "null",
    "nullif",
    "of",
    "off",
    "offsets",
    "on",
    "open",
    "opendatasource",
    "openquery",
    "openrowset",
    "openxml",
    "option",
    "or",
    "order",
    "outer",
    "over",
    "percent",
    "pivot",
    "plan",
    "precision",
    "primary",
    "print",
    "proc",
    "procedure",
    "public",
    "raiserror",
    "read",
    "readtext",
    "reconfigure",
    "references",
    "replication",
    "restore",
    "restrict",
    "return",
    "revert",
    "revoke",
    "right",
    "rollback",
    "rowcount",
    "rowguidcol",
    "rule",
    "save",
    "schema",
    "securityaudit",
    "select",
    "semantickeyphrasetable",
    "semanticsimilaritydetailstable",
    "semanticsimilaritytable",
    "session_user",
    "set",
    "setuser",
    "shutdown",
    "some",
    "statistics",
    "system_user",
    "table",
    "tablesample",
    "textsize",
    "then",
    "to",
    "top",
    "tran",
    "transaction",
    "trigger",
    "truncate",
    "try_convert",
    "tsequal",
    "union",
    "unique",
    "unpivot",
    "update",
    "updatetext",
    "use",
    "user",
    "values",
    "varying",
    "view",
    "waitfor",
    "when",
    "where",
    "while",
    "with",
    "writetext",
};

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsPlainIdentifier(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

template <std::size_t N>
bool IsReserved(const std::string_view (&words)[N], std::string_view lowerName) {
  return std::find(std::begin(words), std::end(words), lowerName) != std::end(words);
}

}  // namespace

std::string ByteaText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\\x";
  text.reserve(2 + bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

std::string BinaryLiteral(TSqlDialect dialect, std::string_view bytes) {
  if (dialect == sdPostgreSql) return "'" + ByteaText(bytes) + "'::bytea";
  std::string literal = "0x" + ByteaText(bytes).substr(2);
  // An empty 0x is the empty binary value in SQL Server too.
  for (char& c : literal)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return literal;
}

std::string ColumnName(TSqlDialect dialect, std::string_view name) {
  const std::string lower = AsciiLowerCase(name);
  const bool reserved = dialect == sdPostgreSql ? IsReserved(kPostgreSqlReserved, lower)
                                                : IsReserved(kMsSqlReserved, lower);
  if (IsPlainIdentifier(name) && !reserved) return std::string(name);
  const char open = dialect == sdPostgreSql ? '"' : '[';
  const char close = dialect == sdPostgreSql ? '"' : ']';
  std::string quoted(1, open);
  for (const char c : dialect == sdPostgreSql ? std::string_view(lower) : name) {
    quoted += c;
    if (c == close) quoted += close;
  }
  quoted += close;
  return quoted;
}

std::optional<TSqlDialect> DialectOfProtocol(std::string_view protocol) {
  if (protocol == "postgresql" || protocol == "postgresql-7" || protocol == "postgresql-8")
    return sdPostgreSql;
  if (protocol == "mssql") return sdMsSql;
  return std::nullopt;
}

std::string UnknownServerKindMessage(std::string_view protocol) {
  return "Tipo di server sconosciuto: \"" + std::string(protocol) +
         "\" (ammessi: mssql, postgresql, postgresql-7, postgresql-8).";
}

std::string QuoteLiteral(TSqlDialect dialect, std::string_view value) {
  std::string literal;
  literal.reserve(value.size() + 2);
  literal += '\'';
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\0') throw ESqlError("A text value holds a zero byte, which no statement can carry");
    literal += c;
    if (c == '\'') {
      literal += '\'';
    } else if (c == '\\' && dialect == sdMsSql && i + 1 < value.size() &&
               (value[i + 1] == '\r' || value[i + 1] == '\n')) {
      // This backslash is followed by another one, so it stays; the added one
      // and its line break are the continuation the server removes.
      literal += "\\\r\n";
    }
  }
  literal += '\'';
  return literal;
}

TDateOrder DateOrderOf(std::string_view shortDateFormat) {
  const auto position = [&](char letter) {
    const auto at = std::find_if(shortDateFormat.begin(), shortDateFormat.end(), [&](char c) {
      return std::tolower(static_cast<unsigned char>(c)) == letter;
    });
    return at - shortDateFormat.begin();
  };
  const auto day = position('d');
  const auto month = position('m');
  const auto year = position('y');
  if (year < day && year < month) return day < month ? doYearDayMonth : doYearMonthDay;
  return day < month ? doDayMonthYear : doMonthDayYear;
}

std::string CopyFromStdinStatement(std::string_view table, const std::vector<std::string>& columns,
                                   bool freeze) {
  std::string statement = "copy " + std::string(table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) statement += ", ";
    statement += columns[i];
  }
  statement += ") from stdin";
  if (freeze) statement += " with (freeze)";
  return statement;
}

std::string SortMemoryStatement(std::int64_t kibibytes) {
  return "set local maintenance_work_mem = '" + std::to_string(kibibytes) + "kB'";
}

std::string AddPrimaryKeyStatement(std::string_view table, std::string_view column) {
  return "alter table " + std::string(table) + " add primary key (" + std::string(column) + ")";
}

std::string SetSerialStatement(std::string_view table, std::string_view column, std::int64_t last) {
  // A sequence cannot be set to 0; "1, false" makes 1 its next value.
  return "select setval(pg_get_serial_sequence(" + QuoteLiteral(sdPostgreSql, table) + ", " +
         QuoteLiteral(sdPostgreSql, column) + "), " +
         (last > 0 ? std::to_string(last) : std::string("1, false")) + ")";
}

}  // namespace varkelo
