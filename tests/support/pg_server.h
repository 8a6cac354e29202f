// The throwaway PostgreSQL server that scripts/test starts for the tests.
#pragma once

#include <optional>
#include <string>

namespace varkelo::test {

struct TPgServer {
  std::string Host;
  int Port = 0;
  std::string User;
  std::string Password;
  std::string Database;
};

// The server from the environment (VARKELO_TEST_PG_HOST, _PORT, _USER,
// _PASSWORD, _DATABASE); empty when none was started.
std::optional<TPgServer> TestPgServer();

// Under CI=true a missing server is a failure, never a skip.
bool RunningUnderCi();

}  // namespace varkelo::test

// Skips the test when no server runs (a developer's plain ctest run), fails it under CI.
#define VARKELO_REQUIRE_PG(server)                                  \
  const auto server##Maybe = ::varkelo::test::TestPgServer();       \
  if (!server##Maybe) {                                             \
    if (::varkelo::test::RunningUnderCi())                          \
      FAIL() << "the test PostgreSQL server is missing under CI";   \
    GTEST_SKIP() << "no test PostgreSQL server (run scripts/test)"; \
  }                                                                 \
  const ::varkelo::test::TPgServer& server = *server##Maybe
