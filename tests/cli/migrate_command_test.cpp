// `varkelo-cli migrate` as a black box: the dry run's statements, a whole
// container migrated with its report on stdout and as JSON, a missing memo
// file, and a server kind that cannot take a migration. What every family shares is in
// migrate_families_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/pg_scratch_database.h"
#include "support/sample_database.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::RunVarkeloCli;
using test::TCliRun;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

TEST(MigrateCommand, DryRunPrintsEveryStatementAndSendsNothing) {
  TTempFolder folder;
  const std::string dbc = test::WriteSampleDatabase(folder.Path() / "db");
  const TCliRun run = RunVarkeloCli(
      folder,
      {"migrate", dbc, "--servers",
       folder.Write("servers.csv", test::ServersFile({"Prova,127.0.0.1,1,u,p,nothing,postgresql"})),
       "--dry-run"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const char* line :
       {"-- table customers from ", "CREATE TABLE customers (", "customer_notes text,",
        "alter table customers add constraint customers_pkey primary key (customer_id)",
        "-- else: the unique tag NAME_KEY, when its rows are unique",
        "CREATE UNIQUE INDEX customers_idkey ON customers (idkey)",
        "CREATE UNIQUE INDEX customers_NAME_KEY ON customers (customer_name)",
        "alter table orders add constraint orders_by_cust_fkey foreign key (customer_id) "
        "references customers (customer_id)",
        "alter table customers alter column customer_name set default 'anonymous'",
        "-- default of customers.joined_on has no server equivalent: DATE() - 1",
        "-- verification: the rows read back, the checksum the MD5 of what it prints\n"
        "set DateStyle = 'ISO'\nset bytea_output = 'hex'\n"
        "copy (select idkey, order_id, customer_id, amount, shipped from orders order by idkey) "
        "to stdout\n"})
    EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
}

TEST(MigrateCommand, SqlServerCannotTakeAMigration) {
  TTempFolder folder;
  const std::string dbc = test::WriteSampleDatabase(folder.Path());
  const TCliRun run = RunVarkeloCli(
      folder, {"migrate", dbc, "--dry-run", "--servers",
               folder.Write("servers.csv", test::ServersFile({"Prova,h,1,u,p,d,mssql"}))});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("Migration is not available for server kind mssql"), std::string::npos)
      << run.Err;
}

TEST(MigrateCommand, AContainerIsMigratedWithItsReportOnStdoutAndAsJson) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  const std::string dbc = test::WriteSampleDatabase(folder.Path() / "db");
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  const TCliRun run = RunVarkeloCli(folder, {"migrate", dbc, "--servers", servers, "--jobs", "2",
                                             "--report", folder.File("report.json")});
  ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')),
            "table        records  rows  checksum matched  time  errors");
  for (const char* table :
       {"\ncustomers          3     3  matched", "\norders             3     3  matched",
        "\norder_items        3     3  matched",
        "relation order_items (BY_ORDER) -> orders (PK_ORDER): not created: "
        "1 rows without their parent row",
        "Migration finished: every table matches."})
    EXPECT_NE(run.Out.find(table), std::string::npos) << table << "\n" << run.Out;
  const std::string json = TTempFolder::Read(folder.File("report.json"));
  EXPECT_EQ(json.rfind(R"({"matched":true,"stopped":false,)", 0), 0u) << json;
  EXPECT_NE(json.find(R"({"table":"orders","source":")"), std::string::npos) << json;
  const std::string relation =
      "\"relation\":\"order_items (BY_ORDER) -> orders (PK_ORDER)\",\"created\":false,"
      "\"orphans\":1";
  EXPECT_NE(json.find(relation), std::string::npos) << json;

  // Run again, every table is there: refused before anything is sent.
  const TCliRun again = RunVarkeloCli(folder, {"migrate", dbc, "--servers", servers});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_NE(again.Err.find("exist on the server already"), std::string::npos) << again.Err;
}

// A table whose memo file is gone: the migration stops naming the file, or,
// asked for nulls, moves them and counts them in the report.
TEST(MigrateCommand, AMissingMemoFileStopsTheMigrationUnlessNullsAreAsked) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  const std::string table = test::TDbfBuilder(0x8B)
                                .LanguageId(0x57)
                                .Field("ID", 'N', 2)
                                .Field("NOTE", 'M', 10)
                                .Record({"1", "         1"})
                                .Record({"2", ""})
                                .WriteTo(folder.File("notes.dbf"));
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));

  const TCliRun refused = RunVarkeloCli(folder, {"migrate", table, "--servers", servers});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE((refused.Out + refused.Err).find("The memo file \"notes.dbt\" is missing."),
            std::string::npos)
      << refused.Out << refused.Err;
  EXPECT_FALSE(std::filesystem::exists(folder.File("notes.dbt")));

  const TCliRun nulls =
      RunVarkeloCli(folder, {"migrate", table, "--servers", servers, "--missing-memo", "null"});
  ASSERT_EQ(nulls.ExitCode, 0) << nulls.Out << nulls.Err;
  EXPECT_NE(nulls.Out.find("Field \"NOTE\": 1 memos missing from the memo file were read as null."),
            std::string::npos)
      << nulls.Out;
  EXPECT_EQ(QueryRows(server, "select id, note from notes order by id"),
            (std::vector<TRow>{{"1", std::nullopt}, {"2", std::nullopt}}));
}

}  // namespace
}  // namespace varkelo
