// Applying the current profile of servers.csv to the connection.
#include "transfer/profile_application.h"

#include <gtest/gtest.h>

#include "delimited/delimited_table.h"
#include "support/pg_rows.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

// Each test reads servers.csv through this delimited table. The table name dbsrv shows up in the
// framework's field error.
class ProfileApplication : public ::testing::Test {
 protected:
  void Open(const std::string& content) {
    FTable.SetFileName(FFolder.Write("servers.csv", content));
    FTable.SetName("dbsrv");
    FTable.SetDelimiter(',');
    FTable.SetFirstLineAsSchema(true);
    FTable.SetReadOnly(true);
    FTable.Open();
  }

  test::TTempFolder FFolder;
  TDelimitedTable FTable;
};

// The descr and extra columns are ignored. The second record overwrites what the first one set,
// including a port of 0 and an empty password.
TEST_F(ProfileApplication, EveryColumnBecomesItsSetting) {
  Open(
      "descr,host,port,user,pass,database,dbtype,extra\n"
      "uno,db.example,5433,anna,s3cret,magazzino,postgresql-8,x\n"
      "due,sql\\istanza,0,bruno,,vendite,mssql,y\n");
  TSqlConnection connection;
  ApplyProfile(FTable, connection);
  EXPECT_EQ(connection.HostName(), "db.example");
  EXPECT_EQ(connection.Port(), 5433);
  EXPECT_EQ(connection.User(), "anna");
  EXPECT_EQ(connection.Password(), "s3cret");
  EXPECT_EQ(connection.Database(), "magazzino");
  EXPECT_EQ(connection.Protocol(), "postgresql-8");

  FTable.Next();
  ApplyProfile(FTable, connection);
  EXPECT_EQ(connection.HostName(), "sql\\istanza");
  EXPECT_EQ(connection.Port(), 0);
  EXPECT_EQ(connection.Password(), "");
  EXPECT_EQ(connection.Protocol(), "mssql");
}

// Applying a profile disconnects a live connection before changing its settings.
TEST_F(ProfileApplication, ClosesAnOpenConnectionFirst) {
  VARKELO_REQUIRE_PG(server);
  Open(test::ServersFile({"x,h,1,u,p,d,postgresql"}));
  TSqlConnection connection;
  test::UseServer(connection, server);
  connection.Connect();
  ApplyProfile(FTable, connection);
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.HostName(), "h");
}

// The cases are an empty port, letters, a decimal and a value too large. Host and database are
// already set when the conversion throws, but the protocol, which is applied after the port, keeps
// its old value.
TEST_F(ProfileApplication, PortThatIsNoWholeNumberStopsAfterTheFirstSettings) {
  for (const char* port : {"", "x", "12.5", "99999999999"}) {
    // The fixture's table is reused, so it is closed before each Open.
    FTable.Close();
    Open(test::ServersFile({std::string("x,nuovo,") + port + ",u,p,d,mssql"}));
    TSqlConnection connection;
    connection.SetProtocol("postgresql");
    EXPECT_THROW(ApplyProfile(FTable, connection), EConvertError) << port;
    EXPECT_EQ(connection.HostName(), "nuovo");
    EXPECT_EQ(connection.Database(), "d");
    EXPECT_EQ(connection.Protocol(), "postgresql");
  }
}

TEST_F(ProfileApplication, MissingColumnIsTheFrameworksError) {
  Open("descr,host,user,pass,database,dbtype\nx,h,u,p,d,postgresql\n");
  TSqlConnection connection;
  try {
    ApplyProfile(FTable, connection);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& error) {
    // The error comes from the table, which names itself as dbsrv, and not from ApplyProfile.
    EXPECT_EQ(error.Message(), "dbsrv : Field not found : \"port\"");
  }
}

}  // namespace
}  // namespace varkelo
