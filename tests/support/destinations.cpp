// Each family's destination for the tests, read and changed through its own
// client library: libpq, MariaDB Connector/C, SQLite.
#include "support/destinations.h"

#include <gtest/gtest.h>
#include <mysql.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "support/pg_rows.h"
#include "support/pg_scratch_database.h"

namespace varkelo::test {

namespace {

// An unset variable and one set to an empty value both give "", so callers test empty() for either
// case.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct TMariaDbCloser {
  void operator()(MYSQL* connection) const { mysql_close(connection); }
};
struct TMariaDbResultFreer {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using TMariaDbConnection = std::unique_ptr<MYSQL, TMariaDbCloser>;

// A failed connect is recorded as a test failure, but the handle is still returned, so the
// caller's query then fails and adds its own message.
TMariaDbConnection OpenMariaDb(const TSqlSettings& settings) {
  TMariaDbConnection connection(mysql_init(nullptr));
  // The character set has to be chosen before mysql_real_connect, because it governs the
  // connection's handshake.
  mysql_options(connection.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (mysql_real_connect(connection.get(), settings.HostName.c_str(), settings.User.c_str(),
                         settings.Password.c_str(), settings.Database.c_str(),
                         static_cast<unsigned int>(settings.Port), nullptr, 0) == nullptr)
    ADD_FAILURE() << "cannot reach the test MariaDB server: " << mysql_error(connection.get());
  return connection;
}

// Opens a new connection for every call and reads the whole result into memory with
// mysql_store_result.
std::vector<TDestinationRow> MariaDbRows(const TSqlSettings& settings, const std::string& query) {
  const TMariaDbConnection connection = OpenMariaDb(settings);
  std::vector<TDestinationRow> rows;
  if (mysql_real_query(connection.get(), query.data(), query.size()) != 0) {
    ADD_FAILURE() << query << ": " << mysql_error(connection.get());
    return rows;
  }
  const std::unique_ptr<MYSQL_RES, TMariaDbResultFreer> result(
      mysql_store_result(connection.get()));
  // Statements that return no result set give a null result here, which yields an empty row list;
  // this is what lets DestinationExecute use this path.
  if (!result) return rows;
  const unsigned int columns = mysql_num_fields(result.get());
  while (const MYSQL_ROW values = mysql_fetch_row(result.get())) {
    // The lengths keep values that contain zero bytes whole, since each string is built from
    // pointer and length.
    const unsigned long* const lengths = mysql_fetch_lengths(result.get());
    TDestinationRow& row = rows.emplace_back();
    for (unsigned int i = 0; i < columns; ++i) {
      // SQL NULL arrives as a null pointer and becomes an empty optional, so it stays distinct
      // from an empty string.
      if (values[i] == nullptr)
        row.emplace_back();
      else
        row.emplace_back(std::string(values[i], lengths[i]));
    }
  }
  return rows;
}

struct TSqliteCloser {
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};

// The file is opened with create, so reading a destination before anything has written it gives an
// empty database and an error about a missing table.
std::vector<TDestinationRow> SqliteRows(const TSqlSettings& settings, const std::string& query) {
  sqlite3* opened = nullptr;
  sqlite3_open_v2(settings.Database.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                  nullptr);
  const std::unique_ptr<sqlite3, TSqliteCloser> database(opened);
  // The program under test may be writing to the file meanwhile.
  sqlite3_busy_timeout(opened, 30000);
  std::vector<TDestinationRow> rows;
  sqlite3_stmt* statement = nullptr;
  // Only the first statement of the query is compiled, and the tail is ignored, so each call runs
  // one statement.
  if (sqlite3_prepare_v2(database.get(), query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << query << ": " << sqlite3_errmsg(database.get());
    return rows;
  }
  // Kept outside the loop so that, after it ends, a normal end (SQLITE_DONE) can be told apart
  // from an error.
  int stepped = 0;
  while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    TDestinationRow& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        row.emplace_back();
        continue;
      }
      // Numbers read as a blob come back as their text form; an empty value gives a null pointer,
      // hence the "" guard.
      const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, i));
      row.emplace_back(std::string(text == nullptr ? "" : text,
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
    }
  }
  // The rows read before an error are still returned.
  if (stepped != SQLITE_DONE) ADD_FAILURE() << query << ": " << sqlite3_errmsg(database.get());
  // The statement is finalized before the unique_ptr closes the database on return.
  sqlite3_finalize(statement);
  return rows;
}

}  // namespace

std::optional<TDestination> TestMariaDbServer() {
  TDestination destination{"mariadb", {}};
  TSqlSettings& settings = destination.Settings;
  settings.Protocol = "mariadb";
  settings.HostName = Env("VARKELO_TEST_MARIADB_HOST");
  const std::string port = Env("VARKELO_TEST_MARIADB_PORT");
  // An empty result makes VARKELO_REQUIRE_DESTINATION skip the test, or fail it under CI.
  if (settings.HostName.empty() || port.empty()) return std::nullopt;
  // The parse result is ignored: a non-numeric port leaves Port as it was, and "3306x" reads as
  // 3306.
  std::from_chars(port.data(), port.data() + port.size(), settings.Port);
  settings.User = Env("VARKELO_TEST_MARIADB_USER");
  settings.Password = Env("VARKELO_TEST_MARIADB_PASSWORD");
  settings.Database = Env("VARKELO_TEST_MARIADB_DATABASE");
  return destination;
}

std::optional<TDestination> TestDestination(std::string_view kind, const TTempFolder& folder) {
  if (kind == "sqlite") {
    TDestination destination{"sqlite", {}};
    destination.Settings.Protocol = "sqlite";
    // Only a path is set here; the file itself is made by the first SqliteRows or by the program
    // under test.
    destination.Settings.Database = folder.File("destination.sqlite");
    return destination;
  }
  if (kind == "mariadb") return TestMariaDbServer();
  if (kind == "mariadb_no_local") {
    std::optional<TDestination> server = TestMariaDbServer();
    const std::string port = Env("VARKELO_TEST_MARIADB_NO_LOCAL_PORT");
    if (!server || port.empty()) return std::nullopt;
    // Kind stays "mariadb", so reads and statements take the MariaDB path, and only the port
    // differs.
    std::from_chars(port.data(), port.data() + port.size(), server->Settings.Port);
    return server;
  }
  // Every kind other than these is taken as the PostgreSQL test server, with the given name used
  // as both Kind and Protocol.
  const std::optional<TPgServer> server = TestPgServer();
  if (!server) return std::nullopt;
  TDestination destination{std::string(kind), {}};
  TSqlSettings& settings = destination.Settings;
  settings.Protocol = std::string(kind);
  settings.HostName = server->Host;
  settings.Port = server->Port;
  settings.User = server->User;
  settings.Password = server->Password;
  settings.Database = server->Database;
  return destination;
}

// Dispatches on Kind; any kind that is neither "sqlite" nor "mariadb" is read over libpq.
std::vector<TDestinationRow> DestinationRows(const TDestination& destination,
                                             const std::string& query) {
  if (destination.Kind == "sqlite") return SqliteRows(destination.Settings, query);
  if (destination.Kind == "mariadb") return MariaDbRows(destination.Settings, query);
  const TSqlSettings& settings = destination.Settings;
  return QueryRows(TPgServer{settings.HostName, settings.Port, settings.User, settings.Password,
                             settings.Database},
                   query);
}

void DestinationExecute(const TDestination& destination, const std::string& statement) {
  // Only Kind "postgresql" takes the command path of ExecuteOn; every other kind runs the
  // statement through the row reader and drops its rows.
  if (destination.Kind == "postgresql") {
    const TSqlSettings& settings = destination.Settings;
    ExecuteOn(TPgServer{settings.HostName, settings.Port, settings.User, settings.Password,
                        settings.Database},
              statement);
    return;
  }
  DestinationRows(destination, statement);
}

// FServer keeps the server's own database for administration, and FDestination is the copy that
// points at the scratch one; for SQLite the two are the same.
TScratchDestination::TScratchDestination(const TDestination& server)
    : FServer(server), FDestination(server) {
  if (server.Kind == "sqlite") return;
  FDestination.Settings.Database = ScratchDatabaseName();
  // PostgreSQL's "with (force)" ends the sessions still using the database before dropping it;
  // MariaDB's syntax has no such clause.
  const std::string force = server.Kind == "mariadb" ? "" : " with (force)";
  // Dropping first clears a leftover database of the same name, which would otherwise make the
  // create fail; both statements run on the server's own database, not on the one being dropped.
  DestinationExecute(FServer, "drop database if exists " + FDestination.Settings.Database + force);
  DestinationExecute(FServer, "create database " + FDestination.Settings.Database);
}

TScratchDestination::~TScratchDestination() {
  // The SQLite file is left in place for the test's folder to remove.
  if (FServer.Kind == "sqlite") return;
  const std::string force = FServer.Kind == "mariadb" ? "" : " with (force)";
  DestinationExecute(FServer, "drop database if exists " + FDestination.Settings.Database + force);
}

std::string DestinationProfileLine(const std::string& description,
                                   const TDestination& destination) {
  const TSqlSettings& settings = destination.Settings;
  // Fields are joined with commas as they stand, for example "d,h,3306,u,p,db,mariadb".
  return description + "," + settings.HostName + "," + std::to_string(settings.Port) + "," +
         settings.User + "," + settings.Password + "," + settings.Database + "," + destination.Kind;
}

void UseDestination(TSqlConnection& connection, const TDestination& destination) {
  // Disconnecting first makes the new settings apply at the next connect, and leaves the
  // connection closed.
  connection.Disconnect();
  connection.SetSettings(destination.Settings);
}

}  // namespace varkelo::test
