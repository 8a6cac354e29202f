// What differs between the server families without needing a connection: which
// protocol names belong to which family, how a text becomes a literal the
// server reads back exactly, which date order a short date format implies, and
// the statements of PostgreSQL's bulk load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_settings.h"

namespace varkelo {

enum TSqlDialect { sdPostgreSql, sdMsSql };

// "postgresql", "postgresql-7", "postgresql-8" and "mssql", compared exactly.
std::optional<TSqlDialect> DialectOfProtocol(std::string_view protocol);

// The one message for a protocol name that is none of the four, wherever it
// is met: connecting, building the script, starting a run.
std::string UnknownServerKindMessage(std::string_view protocol);

// The value enclosed in single quotes, every single quote doubled. PostgreSQL
// reads it verbatim because the connection keeps standard_conforming_strings
// on; SQL Server would drop a backslash before a line break (line
// continuation), so such a backslash is followed by a continuation of its own.
// Raises ESqlError for a zero byte, which would cut the statement.
std::string QuoteLiteral(TSqlDialect dialect, std::string_view value);

// A column name as the dialect's statements take it: unchanged when it is a
// plain identifier (an ASCII letter or '_', then letters, digits and '_')
// that is no reserved word of the server; otherwise quoted: PostgreSQL
// "name" with its ASCII letters in lower case, the name the server gives an
// unquoted column, SQL Server [NAME]. The name is UTF-8.
std::string ColumnName(TSqlDialect dialect, std::string_view name);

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

// PostgreSQL's bulk load, in the statements it takes:
// "copy T (a, b) from stdin", with "with (freeze)" for a table created in the
// same transaction, whose rows nobody else can see before the commit.
std::string CopyFromStdinStatement(std::string_view table, const std::vector<std::string>& columns,
                                   bool freeze);
// Memory for building an index in this transaction only.
std::string SortMemoryStatement(std::int64_t kibibytes);
std::string AddPrimaryKeyStatement(std::string_view table, std::string_view column);
// The serial column's sequence goes on after `last` (at 1 when it is 0).
std::string SetSerialStatement(std::string_view table, std::string_view column, std::int64_t last);

}  // namespace varkelo
