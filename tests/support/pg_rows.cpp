// The test server read and changed over libpq, UTF-8 as the client encoding.
#include "support/pg_rows.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>

namespace varkelo::test {

namespace {

struct TConnCloser {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct TResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};

// libpq takes every value as text, so the port is converted, and that string must outlive the
// call; expand_dbname 0 makes dbname a plain name.
std::unique_ptr<PGconn, TConnCloser> Open(const TPgServer& server) {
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
  std::unique_ptr<PGconn, TConnCloser> conn(PQconnectdbParams(keys, values, 0));
  // On failure the connection is still returned; PQexec on it then yields an error result, and the
  // caller adds a failure of its own.
  if (PQstatus(conn.get()) != CONNECTION_OK)
    ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn.get());
  // "table does not exist, skipping" and the like are no news here.
  PQsetNoticeProcessor(
      conn.get(), [](void*, const char*) {}, nullptr);
  return conn;
}

}  // namespace

// A new connection per call; only PGRES_TUPLES_OK is accepted, so a statement that returns no rows
// counts as a failure here.
std::vector<TRow> QueryRows(const TPgServer& server, const std::string& query) {
  const auto conn = Open(server);
  const std::unique_ptr<PGresult, TResultClearer> result(PQexec(conn.get(), query.c_str()));
  std::vector<TRow> rows;
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << query << ": " << PQresultErrorMessage(result.get());
    return rows;
  }
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    TRow& row = rows.emplace_back();
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      // PQgetvalue gives "" for NULL, so the NULL flag is checked first to keep NULL apart from an
      // empty string.
      if (PQgetisnull(result.get(), r, c))
        row.emplace_back();
      else
        row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                     static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
    }
  }
  return rows;
}

std::vector<std::optional<std::string>> QueryColumn(const TPgServer& server,
                                                    const std::string& query) {
  std::vector<std::optional<std::string>> column;
  for (TRow& row : QueryRows(server, query))
    column.push_back(row.empty() ? std::nullopt : std::move(row.front()));
  return column;
}

void ExecuteOn(const TPgServer& server, const std::string& statements) {
  const auto conn = Open(server);
  // With several statements, PQexec reports only the last one's result, so the string must end
  // with a statement that returns no rows.
  const std::unique_ptr<PGresult, TResultClearer> result(PQexec(conn.get(), statements.c_str()));
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
    ADD_FAILURE() << statements << ": " << PQresultErrorMessage(result.get());
}

// Unlike UseDestination, this neither disconnects nor replaces the other settings; only these six
// fields are set.
void UseServer(TSqlConnection& connection, const TPgServer& server, const std::string& protocol) {
  connection.SetHostName(server.Host);
  connection.SetPort(server.Port);
  connection.SetUser(server.User);
  connection.SetPassword(server.Password);
  connection.SetDatabase(server.Database);
  connection.SetProtocol(protocol);
}

}  // namespace varkelo::test
