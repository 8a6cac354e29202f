// A database of its own on the test server for one test, made when the test
// starts and dropped when it ends. Tests whose tables have fixed names (a
// migration's, with its state table) run beside each other without meeting.
#pragma once

#include <string>

#include "support/pg_server.h"

namespace varkelo::test {

// "t_<suite>_<test>_<pid>" in lower case, every other character "_", cut to
// 63 characters (the process id kept whole): a database name for the
// running test that every server keeps whole.
std::string ScratchDatabaseName();

class TPgScratchDatabase {
 public:
  // Named after the running test and the process.
  explicit TPgScratchDatabase(const TPgServer& server);
  ~TPgScratchDatabase();
  TPgScratchDatabase(const TPgScratchDatabase&) = delete;
  TPgScratchDatabase& operator=(const TPgScratchDatabase&) = delete;

  // The test server, pointing at this database.
  const TPgServer& Server() const { return FServer; }

 private:
  const TPgServer FMaintenance;
  TPgServer FServer;
};

}  // namespace varkelo::test
