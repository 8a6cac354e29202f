// The connection and the statement object against the test PostgreSQL server:
// opening and closing, failures and their messages, one statement per
// execution, literals and dates read back exactly, the table-exists check,
// a session the server ended opened again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "sql/sql_query.h"
#include "support/loopback_port.h"
#include "support/pg_rows.h"

namespace varkelo {
namespace {

using test::QueryColumn;
using test::UseServer;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ESqlError& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no ESqlError raised";
  return {};
}

// A loopback socket that listens and never accepts, to tell whether anything
// tried to connect to it.
class TListener {
 public:
  TListener() : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(FSocket, reinterpret_cast<sockaddr*>(&address), length);
    listen(FSocket, 4);
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
  }
  ~TListener() { close(FSocket); }
  int Port() const { return FPort; }
  bool SomeoneCalled() const {
    pollfd waiting{FSocket, POLLIN, 0};
    return poll(&waiting, 1, 200) > 0;
  }

 private:
  int FSocket;
  int FPort = 0;
};

TEST(PgConnection, ConnectsUnderEveryPostgreSqlNameAndDisconnects) {
  VARKELO_REQUIRE_PG(server);
  for (const char* protocol : {"postgresql", "postgresql-7", "postgresql-8"}) {
    TSqlConnection connection;
    UseServer(connection, server, protocol);
    EXPECT_FALSE(connection.Connected());
    connection.Connect();
    EXPECT_TRUE(connection.Connected()) << protocol;
    connection.Connect();
    connection.Execute("select 1");
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    connection.Disconnect();
  }

  // An empty password leaves libpq to find one (PGPASSWORD, ~/.pgpass).
  TSqlConnection connection;
  UseServer(connection, server);
  connection.SetPassword("");
  setenv("PGPASSWORD", server.Password.c_str(), 1);
  EXPECT_NO_THROW(connection.Connect());
  unsetenv("PGPASSWORD");
  EXPECT_TRUE(connection.Connected());
}

TEST(PgConnection, RefusedLoginsGiveTheServersMessageWithoutThePassword) {
  VARKELO_REQUIRE_PG(server);
  const std::string wrong = server.Password + "-wrong";
  struct TCase {
    std::function<void(TSqlConnection&)> Spoil;
    std::string Expected;
  };
  const TCase cases[] = {
      {[&](TSqlConnection& c) { c.SetPassword(wrong); }, "password authentication failed"},
      {[&](TSqlConnection& c) { c.SetDatabase("db-" + server.Password); }, "does not exist"},
      {[&](TSqlConnection& c) { c.SetPort(test::ClosedLoopbackPort()); }, "Connection refused"},
      {[&](TSqlConnection& c) { c.SetPort(70000); }, "Invalid port number 70000"},
  };
  for (const auto& c : cases) {
    TSqlConnection connection;
    UseServer(connection, server);
    c.Spoil(connection);
    const std::string message = ErrorOf([&] { connection.Connect(); });
    EXPECT_NE(message.find(c.Expected), std::string::npos) << message;
    EXPECT_EQ(message.find(server.Password), std::string::npos) << message;
    EXPECT_EQ(message.back() == '\n' || message.front() == ' ', false) << message;
    EXPECT_FALSE(connection.Connected());
  }
}

TEST(PgConnection, UnknownProtocolFailsBeforeAnythingIsSent) {
  VARKELO_REQUIRE_PG(server);
  for (const char* protocol : {"PostgreSQL", "MySQL", "", "postgresql "}) {
    const TListener listener;
    TSqlConnection connection;
    UseServer(connection, server, protocol);
    connection.SetPort(listener.Port());
    const std::string expected = std::string("Tipo di server sconosciuto: \"") + protocol + "\"";
    EXPECT_EQ(ErrorOf([&] { connection.Connect(); }).rfind(expected, 0), 0u) << protocol;
    TSqlQuery query(connection);
    query.SQL().Add("select 1");
    EXPECT_EQ(ErrorOf([&] { query.ExecSQL(); }).rfind(expected, 0), 0u) << protocol;
    EXPECT_THROW(connection.QuoteLiteral("x"), ESqlError);
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(listener.SomeoneCalled()) << protocol;
  }
}

TEST(PgQuery, ExecSqlConnectsWithTheSettingsHeldAtThatMoment) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  TSqlQuery query(connection);
  UseServer(connection, server);
  connection.SetDatabase("no_such_database");
  query.SQL().Add("select");
  query.SQL().Add("1");
  EXPECT_NE(ErrorOf([&] { query.ExecSQL(); }).find("\"no_such_database\" does not exist"),
            std::string::npos);

  connection.SetDatabase(server.Database);
  query.Close();
  query.ExecSQL();
  EXPECT_TRUE(connection.Connected());

  // Settings changed while connected wait for the next connect.
  connection.SetDatabase("no_such_database");
  query.ExecSQL();
  connection.Disconnect();
  EXPECT_THROW(query.ExecSQL(), ESqlError);
}

TEST(PgQuery, RunsOneStatementPerExecution) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  UseServer(connection, server);
  connection.Execute("drop table if exists sqltest_single");
  connection.Execute("create table sqltest_single (n integer)");

  TSqlQuery query(connection);
  query.SQL().Add("insert into sqltest_single values (1);");
  query.SQL().Add("drop table sqltest_single");
  EXPECT_NE(ErrorOf([&] { query.ExecSQL(); }).find("cannot insert multiple commands"),
            std::string::npos);
  EXPECT_TRUE(connection.TableExists("sqltest_single"));
  EXPECT_TRUE(QueryColumn(server, "select n from sqltest_single").empty());

  // Comments and a trailing semicolon are still one statement.
  query.SQL().Clear();
  query.SQL().Add("-- one row");
  query.SQL().Add("insert into sqltest_single values (2);");
  query.ExecSQL();
  EXPECT_EQ(QueryColumn(server, "select n from sqltest_single"),
            (std::vector<std::optional<std::string>>{"2"}));
  connection.Execute("drop table sqltest_single");
}

TEST(PgQuery, RefusedStatementsRaiseTheServersMessage) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  UseServer(connection, server);
  const std::pair<std::string, std::string> cases[] = {
      {"selec 1", "ERROR:  syntax error at or near \"selec\""},
      {"insert into sqltest_nowhere values (1)",
       "ERROR:  relation \"sqltest_nowhere\" does not exist"},
      {"", "The statement is empty"},
      {std::string("select '\0'", 10), "zero byte"},
      {"copy (select 1) to stdout", "copy interface"},
      {"select '\xff'", "invalid byte sequence for encoding \"UTF8\""},
  };
  for (const auto& [statement, expected] : cases) {
    const std::string message = ErrorOf([&] { connection.Execute(statement); });
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_NE(message.back(), '\n');
    // The session stays usable after every refusal.
    connection.Execute("select 1");
  }
}

TEST(PgQuery, LiteralsRoundTripExactly) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  UseServer(connection, server);
  connection.Execute("drop table if exists sqltest_literals");
  connection.Execute("create table sqltest_literals (k integer, v text)");
  const std::vector<std::string> values = {
      "",
      "O'Brien",
      "C:\\dati\\file",
      "trailing\\",
      "\\'",
      "''\\''",
      "E'x'",
      "tab\tline\nreturn\r\nend",
      "\\\r\n",
      "perché così — Ωμέγα 日本語 🙂",
      "$$ dollar $$",
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    TSqlQuery query(connection);
    query.SQL().Add("insert into sqltest_literals ( ");
    query.SQL().Add("k,");
    query.SQL().Add("v");
    query.SQL().Add(")");
    query.SQL().Add("values ( ");
    query.SQL().Add(std::to_string(i) + ",");
    query.SQL().Add(connection.QuoteLiteral(values[i]));
    query.SQL().Add(")");
    query.ExecSQL();
  }
  const auto stored = QueryColumn(server, "select v from sqltest_literals order by k");
  ASSERT_EQ(stored.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(stored[i], values[i]);
  connection.Execute("drop table sqltest_literals");
}

TEST(PgConnection, ReadsDatesInTheUsersOrder) {
  VARKELO_REQUIRE_PG(server);
  struct TCase {
    TFormatSettings Settings;
    std::string Text;
    std::string Stored;
  };
  TFormatSettings american = TFormatSettings::Iso();
  american.ShortDateFormat = "mm/dd/yyyy";
  const TCase cases[] = {
      {TFormatSettings::Italian(), "05/03/2024", "2024-03-05"},
      {american, "05/03/2024", "2024-05-03"},
      {TFormatSettings::Iso(), "2024-03-05", "2024-03-05"},
  };
  for (const auto& c : cases) {
    TSqlConnection connection;
    UseServer(connection, server);
    connection.Execute("drop table if exists sqltest_dates");
    connection.Execute("create table sqltest_dates (d date)");
    // Set while connected, and again after a reconnect.
    connection.SetDateOrder(DateOrderOf(c.Settings));
    connection.Execute("insert into sqltest_dates values (" + connection.QuoteLiteral(c.Text) +
                       ")");
    connection.Disconnect();
    connection.Execute("insert into sqltest_dates values (" + connection.QuoteLiteral(c.Text) +
                       ")");
    EXPECT_EQ(QueryColumn(server, "select d::text from sqltest_dates"),
              (std::vector<std::optional<std::string>>{c.Stored, c.Stored}))
        << c.Settings.ShortDateFormat;
  }

  // No year, day, month order in PostgreSQL: the session falls back to ISO
  // instead of failing every run.
  TSqlConnection connection;
  UseServer(connection, server);
  connection.SetDateOrder(doYearDayMonth);
  EXPECT_NO_THROW(connection.Connect());
  EXPECT_TRUE(connection.Connected());
  connection.SetDateOrder(std::nullopt);
  connection.Execute("drop table sqltest_dates");
}

TEST(PgConnection, TableExistsResolvesTheNameLikeAStatement) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  UseServer(connection, server);
  connection.Execute("drop table if exists sqltest_exists");
  connection.Execute("create table sqltest_exists (n integer)");
  const std::pair<std::string, bool> cases[] = {
      {"sqltest_exists", true},          {"SQLTEST_EXISTS", true},
      {"public.sqltest_exists", true},   {"\"sqltest_exists\"", true},
      {"\"SQLTEST_EXISTS\"", false},     {"sqltest_missing", false},
      {"nowhere.sqltest_exists", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(connection.TableExists(name), exists) << name;

  // A name built to break out of a quoted literal is still only a name.
  for (const char* hostile : {"x'); drop table sqltest_exists; --", "a;b", "'"}) {
    try {
      EXPECT_FALSE(connection.TableExists(hostile));
    } catch (const ESqlError& error) {
      EXPECT_NE(error.Message().find("invalid name syntax"), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(connection.TableExists("sqltest_exists"));
  connection.Execute("drop table sqltest_exists");
  EXPECT_FALSE(connection.TableExists("sqltest_exists"));
}

// Connected() says a session was opened; ReconnectIfLost finds out whether
// the server still holds it, and opens a new one with the same settings (and
// session settings) when it does not.
TEST(PgConnection, ReconnectIfLostOpensAnEndedSessionAgain) {
  VARKELO_REQUIRE_PG(server);
  TSqlConnection connection;
  UseServer(connection, server);
  connection.SetDateOrder(doDayMonthYear);
  connection.ReconnectIfLost();
  ASSERT_TRUE(connection.Connected());
  const std::string pid = connection.SelectValue("select pg_backend_pid()");
  connection.ReconnectIfLost();
  EXPECT_EQ(connection.SelectValue("select pg_backend_pid()"), pid);

  EXPECT_EQ(QueryColumn(server, "select pg_terminate_backend(" + pid + ", 10000)"),
            (std::vector<std::optional<std::string>>{"t"}));
  EXPECT_TRUE(connection.Connected());
  connection.ReconnectIfLost();
  EXPECT_NE(connection.SelectValue("select pg_backend_pid()"), pid);
  EXPECT_EQ(connection.SelectValue("select '05/03/2024'::date::text"), "2024-03-05");
  EXPECT_EQ(connection.SelectValue("select null"), "");
}

}  // namespace
}  // namespace varkelo
