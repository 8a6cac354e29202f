// The destinations that the tests holding for every server family run
// against, one a family: the throwaway PostgreSQL and MariaDB servers that
// scripts/test starts, and a SQLite file of the test's own. Rows are read
// through each family's client library directly, never through the code
// under test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_connection.h"
#include "support/pg_server.h"
#include "support/temp_folder.h"

namespace varkelo::test {

using TDestinationRow = std::vector<std::optional<std::string>>;

struct TDestination {
  // The server kind name a profile gives.
  std::string Kind;
  TSqlSettings Settings;
};

// The MariaDB server from the environment (VARKELO_TEST_MARIADB_HOST, _PORT,
// _USER, _PASSWORD, _DATABASE); empty when none was started.
std::optional<TDestination> TestMariaDbServer();

// The destination of a family's kind name: the test server, or a new SQLite
// file in `folder`; empty when the server is not running. The name
// "mariadb_no_local" is the second MariaDB server, which refuses loading
// local data (VARKELO_TEST_MARIADB_NO_LOCAL_PORT, the rest as the first's).
std::optional<TDestination> TestDestination(std::string_view kind, const TTempFolder& folder);

// Every row of the query, each value as the client library gives its text;
// nullopt for NULL. Fails the test on an error.
std::vector<TDestinationRow> DestinationRows(const TDestination& destination,
                                             const std::string& query);
// Runs statements that return nothing, one at a time.
void DestinationExecute(const TDestination& destination, const std::string& statement);
// A destination of its own for one test: a database made on the family's
// test server when the test starts and dropped when it ends, or the SQLite
// file in the test's folder as it is.
class TScratchDestination {
 public:
  explicit TScratchDestination(const TDestination& server);
  ~TScratchDestination();
  TScratchDestination(const TScratchDestination&) = delete;
  TScratchDestination& operator=(const TScratchDestination&) = delete;

  const TDestination& Destination() const { return FDestination; }

 private:
  const TDestination FServer;
  TDestination FDestination;
};

// The connection list's line that reaches the destination under that description.
std::string DestinationProfileLine(const std::string& description, const TDestination& destination);

// A closed connection to the destination.
void UseDestination(TSqlConnection& connection, const TDestination& destination);

}  // namespace varkelo::test

// Skips the test when the family's server is not running (a developer's
// plain ctest run), fails it under CI.
#define VARKELO_REQUIRE_DESTINATION(destination, kind, folder)                    \
  const auto destination##Maybe = ::varkelo::test::TestDestination(kind, folder); \
  if (!destination##Maybe) {                                                      \
    if (::varkelo::test::RunningUnderCi())                                        \
      FAIL() << "the test server of " << (kind) << " is missing under CI";        \
    GTEST_SKIP() << "no test server of " << (kind) << " (run scripts/test)";      \
  }                                                                               \
  const ::varkelo::test::TDestination& destination = *destination##Maybe
