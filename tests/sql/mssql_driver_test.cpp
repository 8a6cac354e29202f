// The SQL Server driver where no SQL Server runs: a refused connection must
// come back as the driver's own message, never as silence or a crash.
#include <gtest/gtest.h>

#include "sql/sql_query.h"
#include "support/loopback_port.h"

namespace varkelo {
namespace {

TEST(MsSqlDriver, ConnectingToAClosedPortGivesTheDriversMessage) {
  const int port = test::ClosedLoopbackPort();
  for (const std::string host : {"127.0.0.1", "127.0.0.1\\SQLEXPRESS"}) {
    TSqlConnection connection;
    connection.SetProtocol("mssql");
    connection.SetHostName(host);
    connection.SetPort(port);
    connection.SetUser("sa");
    connection.SetPassword("Secret-Pass-1");
    connection.SetDatabase("master");
    connection.SetConnectTimeout(5);
    TSqlQuery query(connection);
    query.SQL().Add("select 1");
    try {
      query.ExecSQL();
      ADD_FAILURE() << "connected to a closed port";
    } catch (const ESqlError& error) {
      const std::string message = error.Message();
      EXPECT_NE(message.find("Unable to connect"), std::string::npos) << message;
      EXPECT_EQ(message.find("Secret-Pass-1"), std::string::npos) << message;
    }
    EXPECT_FALSE(connection.Connected());
  }
}

TEST(MsSqlDriver, RefusesCopyWithoutConnecting) {
  TSqlConnection connection;
  connection.SetProtocol("mssql");
  EXPECT_FALSE(connection.SupportsCopy());
  EXPECT_EQ(connection.QuoteLiteral("a\\\nb"), "'a\\\\\r\n\nb'");
}

}  // namespace
}  // namespace varkelo
