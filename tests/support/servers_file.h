// servers.csv as the tests write it: the connection list's line of column
// names, then the profiles, each line ended as the program ends it (CR LF).
#pragma once

#include <string>
#include <vector>

#include "support/pg_server.h"

namespace varkelo::test {

// The column names descr,host,port,user,pass,database,dbtype, then one line
// per profile; a profile line holds the values in that order.
std::string ServersFile(const std::vector<std::string>& profiles = {});

// The profile line that reaches the server under this description, password
// and server kind.
std::string ProfileLine(const std::string& description, const TPgServer& server,
                        const std::string& password, const std::string& kind = "postgresql");

}  // namespace varkelo::test
