// The CREATE TABLE statement that the run executes first when the user asked
// for the destination table to be created, in the dialect of the server kind.
//
// PostgreSQL family: "-- POSTGRESQL", "CREATE TABLE T (", "idkey serial
// primary key,", one line per field, the comma of the last line removed, ")".
// SQL Server: "-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", one
// "name varchar(n)," line per field, "PRIMARY KEY (idkey)", ")".
//
// Plain columns: character fields get varchar of their length and, under
// PostgreSQL, ftInteger fields int; binary kinds (bytes, blobs, OLE and
// picture fields) bytea or varbinary(max). Every other field also gets a
// column, whose type takes every text form the run sends for its kind: text
// under PostgreSQL; under SQL Server a varchar wide enough for the kind's
// longest text form, varchar(max) for memo kinds and for lengths SQL Server
// cannot declare (0, over 8000). Typed columns are the field's own type
// (data/field_kind_traits.h). Column names are quoted where the dialect
// needs it (sql/sql_dialect.h); fields' names must be UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_settings.h"
#include "transfer/schema/source_fields.h"

namespace varkelo {

enum TColumnTyping { ctPlain, ctTyped };

// The lines of the script; none for a server kind other than "postgresql",
// "postgresql-7", "postgresql-8" and "mssql" (compared exactly). The table
// name goes in unchanged. The settings are those the run's text forms follow.
std::optional<std::vector<std::string>> BuildDestinationScript(
    std::string_view serverKind, std::string_view table, const std::vector<TSourceField>& fields,
    const TFormatSettings& settings, TColumnTyping typing = ctPlain);

}  // namespace varkelo
