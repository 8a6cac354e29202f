// Reads and changes the test server through a libpq connection of its own, so
// the code under test never checks its own writes, and points a connection
// at the test server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/sql_connection.h"
#include "support/pg_server.h"

namespace varkelo::test {

using TRow = std::vector<std::optional<std::string>>;

// Every row of the query; nullopt for SQL NULL. Fails the test on an error.
std::vector<TRow> QueryRows(const TPgServer& server, const std::string& query);
// The first column of every row of the query, as QueryRows reads it.
std::vector<std::optional<std::string>> QueryColumn(const TPgServer& server,
                                                    const std::string& query);
// Runs statements that return nothing (several may be given at once).
void ExecuteOn(const TPgServer& server, const std::string& statements);
// A closed connection holding the server's settings under the protocol name.
void UseServer(TSqlConnection& connection, const TPgServer& server,
               const std::string& protocol = "postgresql");

}  // namespace varkelo::test
