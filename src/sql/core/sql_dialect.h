// What differs between the server families in the values a statement carries:
// how a text or bytes become a literal the server reads back exactly, and
// which date order a short date format implies. The rest of what differs is
// the family table's (server_family.h).
#pragma once

#include <string>
#include <string_view>

#include "base/format_settings.h"

namespace varkelo {

enum TSqlDialect { sdPostgreSql, sdMsSql };

// The value enclosed in single quotes, every single quote doubled. PostgreSQL
// reads it verbatim because the connection keeps standard_conforming_strings
// on; SQL Server would drop a backslash before a line break (line
// continuation), so such a backslash is followed by a continuation of its own.
// Raises ESqlError for a zero byte, which would cut the statement.
std::string QuoteLiteral(TSqlDialect dialect, std::string_view value);

// Bytes as PostgreSQL's hex input of bytea ("\x0aff"): the text a parameter
// or a COPY field carries.
std::string ByteaText(std::string_view bytes);
// Bytes as a literal: PostgreSQL '\x0aff'::bytea, SQL Server 0x0AFF.
std::string BinaryLiteral(TSqlDialect dialect, std::string_view bytes);

enum TDateOrder { doDayMonthYear, doMonthDayYear, doYearMonthDay, doYearDayMonth };

// The order of day, month and year in a short date format ("dd/mm/yyyy" gives
// doDayMonthYear); parts the format lacks count as coming last.
TDateOrder DateOrderOf(std::string_view shortDateFormat);
inline TDateOrder DateOrderOf(const TFormatSettings& settings) {
  return DateOrderOf(settings.ShortDateFormat);
}

}  // namespace varkelo
