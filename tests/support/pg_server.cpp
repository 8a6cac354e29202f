/*
 * Reads the test server's address and credentials from environment variables, where an unset
 * variable counts as empty, and tells whether the run is under CI, so VARKELO_REQUIRE_PG can skip
 * or fail a test.
 */
#include "support/pg_server.h"

#include <charconv>
#include <cstdlib>

namespace varkelo::test {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<TPgServer> TestPgServer() {
  TPgServer server;
  server.Host = Env("VARKELO_TEST_PG_HOST");
  const std::string port = Env("VARKELO_TEST_PG_PORT");
  // Only host and port decide whether a server is there; user, password and database may stay
  // empty.
  if (server.Host.empty() || port.empty()) return std::nullopt;
  // Text in the port variable that is not a number leaves Port at its default of 0.
  std::from_chars(port.data(), port.data() + port.size(), server.Port);
  server.User = Env("VARKELO_TEST_PG_USER");
  server.Password = Env("VARKELO_TEST_PG_PASSWORD");
  server.Database = Env("VARKELO_TEST_PG_DATABASE");
  return server;
}

bool RunningUnderCi() {
  return Env("CI") == "true";
}

}  // namespace varkelo::test
