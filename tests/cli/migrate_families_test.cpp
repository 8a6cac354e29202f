// `varkelo-cli migrate` into every server family, as one table of families:
// the project's Visual FoxPro container arrives verified with its long
// names, primary keys, foreign keys and defaults in each family's own form
// and is verified again later, and a migration stopped by a signal is
// completed by --resume.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/destinations.h"
#include "support/sample_database.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::DestinationRows;
using test::RunVarkeloCli;
using test::TCliProcess;
using test::TCliRun;
using test::TDestination;
using test::TDestinationRow;
using test::TTempFolder;

struct TFamilyCatalogue {
  std::string_view Kind;
  // Whether the table `big` is there, as one row of one count.
  std::string_view BigExists;
  // The columns of the customers' primary key (or the unique index standing for it).
  std::string_view CustomersKey;
  // The tables the orders' foreign keys refer to.
  std::string_view OrdersParents;
  // What the dry run prints in this family's form.
  std::vector<std::string_view> DryRunLines;
};

const TFamilyCatalogue kFamilies[] = {
    {"postgresql",
     "select count(*) from pg_tables where tablename = 'big'",
     "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and "
     "a.attnum = any(i.indkey) where i.indrelid = 'customers'::regclass and i.indisprimary",
     "select confrelid::regclass::text from pg_constraint where contype = 'f' and conrelid = "
     "'orders'::regclass",
     {"alter table customers add constraint customers_pkey primary key (customer_id)",
      "alter table orders add constraint orders_by_cust_fkey foreign key (customer_id) "
      "references customers (customer_id) deferrable initially immediate"}},
    {"mariadb",
     "select count(*) from information_schema.tables where table_schema = database() and "
     "table_name = 'big'",
     "select column_name from information_schema.key_column_usage where table_schema = "
     "database() and table_name = 'customers' and constraint_name = 'PRIMARY'",
     "select referenced_table_name from information_schema.referential_constraints where "
     "constraint_schema = database() and table_name = 'orders'",
     {"-- MARIADB", "CREATE TABLE customers (", "idkey bigint not null,",
      ") default charset=utf8mb4 collate=utf8mb4_bin",
      "alter table customers add constraint customers_pkey primary key (customer_id)",
      "alter table orders add constraint orders_by_cust_fkey foreign key (customer_id) "
      "references customers (customer_id)",
      "alter table customers alter column customer_name set default 'anonymous'",
      "select idkey, order_id, customer_id, amount, shipped from orders order by idkey"}},
    {"sqlite",
     "select count(*) from sqlite_master where type = 'table' and name = 'big'",
     "select name from pragma_index_info('customers_pkey')",
     "select \"table\" from pragma_foreign_key_list('orders')",
     {"-- SQLITE", "idkey integer primary key,", "customer_name varchar(20) default 'anonymous',",
      "constraint orders_by_cust_fkey foreign key (customer_id) references customers "
      "(customer_id)",
      "create unique index customers_pkey on customers (customer_id)",
      "select idkey, order_id, customer_id, amount, shipped from orders order by idkey"}},
};

void PrintTo(const TFamilyCatalogue& family, std::ostream* out) {
  *out << family.Kind;
}

class MigrateFamilies : public ::testing::TestWithParam<TFamilyCatalogue> {
 protected:
  std::string ServersFor(const TDestination& destination) {
    return FFolder.Write("servers.csv",
                         test::ServersFile({test::DestinationProfileLine("Prova", destination)}));
  }

  TTempFolder FFolder;
};

TEST_P(MigrateFamilies, DryRunPrintsTheFamilysForms) {
  const std::string dbc = test::WriteSampleDatabase(FFolder.Path() / "db");
  TDestination nowhere{std::string(GetParam().Kind), {}};
  nowhere.Settings.HostName = "127.0.0.1";
  nowhere.Settings.Port = 1;
  nowhere.Settings.Database = FFolder.File("nothing.sqlite");
  const TCliRun run =
      RunVarkeloCli(FFolder, {"migrate", dbc, "--servers", ServersFor(nowhere), "--dry-run"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const std::string_view line : GetParam().DryRunLines)
    EXPECT_NE(run.Out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.Out;
}

TEST_P(MigrateFamilies, TheContainerArrivesVerifiedWithItsKeysAndDefaults) {
  VARKELO_REQUIRE_DESTINATION(server, GetParam().Kind, FFolder);
  const test::TScratchDestination scratch(server);
  const TDestination& destination = scratch.Destination();
  const std::string dbc = test::WriteSampleDatabase(FFolder.Path() / "db");
  const std::string servers = ServersFor(destination);
  const TCliRun run = RunVarkeloCli(FFolder, {"migrate", dbc, "--servers", servers, "--jobs", "2"});
  ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  for (const char* line :
       {"\ncustomers          3     3  matched", "\norders             3     3  matched",
        "\norder_items        3     3  matched",
        "relation order_items (BY_ORDER) -> orders (PK_ORDER): not created: "
        "1 rows without their parent row",
        "Migration finished: every table matches."})
    EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
  if (GetParam().Kind == "sqlite") {
    EXPECT_NE(run.Out.find("SQLite takes one writer at a time"), std::string::npos) << run.Out;
  }

  EXPECT_EQ(DestinationRows(destination,
                            "select customer_id, customer_name, joined_on from customers "
                            "order by idkey"),
            (std::vector<TDestinationRow>{{"1", "Rossi", "2020-01-01"},
                                          {"2", "Bianchi", "2021-03-15"},
                                          {"3", "D'Angelo \xC3\xA8", std::nullopt}}));
  EXPECT_EQ(DestinationRows(destination, std::string(GetParam().CustomersKey)),
            std::vector<TDestinationRow>{{"customer_id"}});
  EXPECT_EQ(DestinationRows(destination, std::string(GetParam().OrdersParents)),
            std::vector<TDestinationRow>{{"customers"}});
  EXPECT_EQ(
      DestinationRows(destination,
                      "select table_name, records from varkelo_migration order by table_name"),
      (std::vector<TDestinationRow>{{"customers", "3"}, {"order_items", "3"}, {"orders", "3"}}));

  // A later verification reads the server back; a row added there, which
  // takes its column's default, is one extra.
  const TCliRun same = RunVarkeloCli(FFolder, {"migrate", dbc, "--servers", servers, "--verify"});
  EXPECT_EQ(same.ExitCode, 0) << same.Out << same.Err;
  test::DestinationExecute(destination, "insert into customers (idkey, customer_id) values (9, 9)");
  EXPECT_EQ(DestinationRows(destination, "select customer_name from customers where idkey = 9"),
            std::vector<TDestinationRow>{{"anonymous"}});
  const TCliRun changed =
      RunVarkeloCli(FFolder, {"migrate", dbc, "--servers", servers, "--verify"});
  EXPECT_EQ(changed.ExitCode, 2) << changed.Out << changed.Err;
  EXPECT_NE(changed.Out.find("customers: 0 rows missing on the server, 1 extra, 0 changed."),
            std::string::npos)
      << changed.Out;

  const TCliRun again = RunVarkeloCli(FFolder, {"migrate", dbc, "--servers", servers});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_NE(again.Err.find("exist on the server already"), std::string::npos) << again.Err;
}

TEST_P(MigrateFamilies, ASignalStopsTheMigrationAndResumeCompletesIt) {
  VARKELO_REQUIRE_DESTINATION(server, GetParam().Kind, FFolder);
  const test::TScratchDestination scratch(server);
  const TDestination& destination = scratch.Destination();
  constexpr int kRecords = 40000;
  test::TDbfBuilder builder(0x03);
  builder.Field("CODICE", 'N', 8).Field("NOME", 'C', 12);
  for (int i = 1; i <= kRecords; ++i) builder.Record({std::to_string(i), "n" + std::to_string(i)});
  const std::string source = builder.WriteTo(FFolder.Path() / "big.dbf");
  const std::vector<std::string> arguments = {
      "migrate", source, "--servers", ServersFor(destination), "--mode", "exact"};

  TCliProcess process(FFolder, arguments);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto rows = [&]() -> std::int64_t {
    if (DestinationRows(destination, std::string(GetParam().BigExists)) ==
        std::vector<TDestinationRow>{{"0"}})
      return 0;
    return std::stoll(
        DestinationRows(destination, "select count(*) from big").at(0).at(0).value_or("0"));
  };
  while (rows() < 10 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(kill(process.Pid(), SIGINT), 0);
  const TCliRun stopped = process.Wait();
  ASSERT_EQ(stopped.ExitCode, 130) << stopped.Out << stopped.Err;
  EXPECT_NE(stopped.Out.find("Migration stopped"), std::string::npos) << stopped.Out;
  EXPECT_LT(rows(), kRecords);

  std::vector<std::string> resume = arguments;
  resume.back() = "copy";
  resume.emplace_back("--resume");
  const TCliRun resumed = RunVarkeloCli(FFolder, resume);
  ASSERT_EQ(resumed.ExitCode, 0) << resumed.Out << resumed.Err;
  EXPECT_NE(resumed.Out.find("Migration finished: every table matches."), std::string::npos)
      << resumed.Out;
  EXPECT_EQ(DestinationRows(destination,
                            "select count(*), count(distinct codice), min(idkey), max(idkey), "
                            "sum(case when idkey = codice then 1 else 0 end) from big"),
            (std::vector<TDestinationRow>{{"40000", "40000", "1", "40000", "40000"}}));
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, MigrateFamilies, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<TFamilyCatalogue>& family) {
                           return std::string(family.param.Kind);
                         });

}  // namespace
}  // namespace varkelo
