// Protocol names, literal quoting, date orders and bulk-load statements of the
// two server families.
#include "sql/sql_dialect.h"

#include <algorithm>
#include <cctype>

#include "sql/sql_error.h"

namespace varkelo {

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
  return "select setval(pg_get_serial_sequence(" + QuoteLiteral(sdPostgreSql, table) + ", " +
         QuoteLiteral(sdPostgreSql, column) + "), " + std::to_string(last) + ")";
}

}  // namespace varkelo
