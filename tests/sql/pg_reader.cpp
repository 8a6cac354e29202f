// Test helpers: an independent reader and the test server's settings.
#include "pg_reader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace varkelo::test {

std::vector<std::optional<std::string>> ReadColumn(const TPgServer& server,
                                                   const std::string& query) {
  const std::string port = std::to_string(server.Port);
  const char* const keys[] = {"host", "port", "user", "password", "dbname", "client_encoding",
                              nullptr};
  const char* const values[] = {server.Host.c_str(),
                                port.c_str(),
                                server.User.c_str(),
                                server.Password.c_str(),
                                server.Database.c_str(),
                                "UTF8",
                                nullptr};
  const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 0),
                                                          PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    ADD_FAILURE() << PQerrorMessage(conn.get());
    return {};
  }
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), query.c_str()),
                                                             PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << PQresultErrorMessage(result.get());
    return {};
  }
  std::vector<std::optional<std::string>> column;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    if (PQgetisnull(result.get(), row, 0)) {
      column.emplace_back();
    } else {
      column.emplace_back(std::string(PQgetvalue(result.get(), row, 0),
                                      static_cast<std::size_t>(PQgetlength(result.get(), row, 0))));
    }
  }
  return column;
}

void ApplyServer(TSqlConnection& connection, const TPgServer& server, const std::string& protocol) {
  connection.Disconnect();
  connection.SetHostName(server.Host);
  connection.SetUser(server.User);
  connection.SetPassword(server.Password);
  connection.SetDatabase(server.Database);
  connection.SetPort(server.Port);
  connection.SetProtocol(protocol);
}

int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace varkelo::test
