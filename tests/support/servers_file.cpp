// The connection list's text for tests, written in one place.
#include "support/servers_file.h"

namespace varkelo::test {

// Each line, the header included, ends in CR LF; an empty list gives the header line alone.
std::string ServersFile(const std::vector<std::string>& profiles) {
  std::string text = "descr,host,port,user,pass,database,dbtype\r\n";
  for (const std::string& profile : profiles) text += profile + "\r\n";
  return text;
}

// The password is passed apart from server.Password so a test can write a wrong one; values are
// joined as they are, in the header's column order.
std::string ProfileLine(const std::string& description, const TPgServer& server,
                        const std::string& password, const std::string& kind) {
  return description + "," + server.Host + "," + std::to_string(server.Port) + "," + server.User +
         "," + password + "," + server.Database + "," + kind;
}

}  // namespace varkelo::test
