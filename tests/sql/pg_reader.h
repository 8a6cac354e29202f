// Reads values back through a libpq session of its own, so the layer under
// test is never what checks its own writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/sql_connection.h"
#include "support/pg_server.h"

namespace varkelo::test {

// The first column of every row of the query; nullopt for SQL NULL.
std::vector<std::optional<std::string>> ReadColumn(const TPgServer& server,
                                                   const std::string& query);

// A closed connection holding the test server's settings under the protocol.
void ApplyServer(TSqlConnection& connection, const TPgServer& server,
                 const std::string& protocol = "postgresql");

// A TCP port on loopback that nothing listens on.
int ClosedLoopbackPort();

}  // namespace varkelo::test
