// Literal quoting and date orders of the two server families.
#include "sql/core/sql_dialect.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "sql/core/sql_error.h"

namespace varkelo {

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
  // An empty 0x is the empty binary value in SQL Server too.
  return "0x" + AsciiUpperCase(ByteaText(bytes).substr(2));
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
    const auto at = std::find_if(shortDateFormat.begin(), shortDateFormat.end(),
                                 [&](char c) { return AsciiLower(c) == letter; });
    return at - shortDateFormat.begin();
  };
  const auto day = position('d');
  const auto month = position('m');
  const auto year = position('y');
  if (year < day && year < month) return day < month ? doYearDayMonth : doYearMonthDay;
  return day < month ? doDayMonthYear : doMonthDayYear;
}

}  // namespace varkelo
