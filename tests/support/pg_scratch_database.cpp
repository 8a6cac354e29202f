// Making and dropping a test's own database.
#include "support/pg_scratch_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/pg_rows.h"

namespace varkelo::test {

namespace {

// PostgreSQL cuts identifiers longer than 63 bytes, so a longer name would no longer match the one
// the test asked for.
constexpr std::size_t kLongestName = 63;

}  // namespace

std::string ScratchDatabaseName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "t_";
  if (test != nullptr) name += std::string(test->test_suite_name()) + "_" + test->name();
  // The names are used unquoted in SQL below, so they must hold only lower-case letters, digits
  // and underscores; "Suite.Case/1" becomes "t_suite_case_1".
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      c = '_';
  }
  const std::string pid = "_" + std::to_string(getpid());
  // The test part is cut, never the process id, so two processes running the same test still get
  // different names; with a 70-character name and pid "_12345", the name keeps 57 characters.
  if (name.size() + pid.size() > kLongestName) name.resize(kLongestName - pid.size());
  return name + pid;
}

// FMaintenance keeps the original database: create and drop are run from there, because PostgreSQL
// cannot drop the database a session is connected to.
TPgScratchDatabase::TPgScratchDatabase(const TPgServer& server)
    : FMaintenance(server), FServer(server) {
  FServer.Database = ScratchDatabaseName();
  // Dropping first clears a database of the same name left by an earlier run; "with (force)" ends
  // any sessions still on it.
  ExecuteOn(FMaintenance, "drop database if exists " + FServer.Database + " with (force)");
  ExecuteOn(FMaintenance, "create database " + FServer.Database);
}

TPgScratchDatabase::~TPgScratchDatabase() {
  ExecuteOn(FMaintenance, "drop database if exists " + FServer.Database + " with (force)");
}

}  // namespace varkelo::test
