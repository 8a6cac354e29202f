// `varkelo-cli migrate --verify` and `--sync` as black boxes against the
// test server: a migrated folder verified while nothing changed, then after
// rows changed on the server, with the options the migration recorded; the
// files changed and synced, a packed file loaded again, a failure rolling
// every table back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

struct TItem {
  std::string Code;
  std::string Name;
  bool Deleted = false;
};

// A free table of items, the first of its records deleted.
std::string WriteItems(const TTempFolder& folder, const std::vector<TItem>& items) {
  test::TDbfBuilder builder(0x03);
  builder.Field("CODE", 'N', 6).Field("NAME", 'C', 10);
  for (const TItem& item : items) builder.Record({item.Code, item.Name}, item.Deleted);
  return builder.WriteTo(folder.Path() / "items.dbf");
}

const std::vector<TItem> kItems = {
    {"1", "gone", true}, {"2", "bolt"}, {"3", "nut"}, {"4", "screw"}, {"5", "washer"}};

class TCutOver : public ::testing::Test {
 protected:
  void SetUp() override {
    VARKELO_REQUIRE_PG(testServer);
    FDatabase.emplace(testServer);
    FServers =
        FFolder.Write("servers.csv",
                      test::ServersFile({test::ProfileLine("Prova", Server(), Server().Password)}));
    WriteItems(FFolder, kItems);
  }

  const TPgServer& Server() const { return FDatabase->Server(); }

  TCliRun Migrate(std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {"migrate", FFolder.Path().string(), "--servers",
                                          FServers};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunVarkeloCli(FFolder, arguments);
  }

  std::vector<TRow> Items() const {
    return QueryRows(Server(), "select idkey, code, name from items order by idkey");
  }

  TTempFolder FFolder;
  std::optional<test::TPgScratchDatabase> FDatabase;
  std::string FServers;
};

TEST_F(TCutOver, VerifyPassesWhileNothingChangedAndNamesTheRowChangedOnTheServer) {
  ASSERT_EQ(Migrate().ExitCode, 0);
  // The key column holds each record's number: the deleted first one is a gap.
  EXPECT_EQ(Items(),
            (std::vector<TRow>{
                {"2", "2", "bolt"}, {"3", "3", "nut"}, {"4", "4", "screw"}, {"5", "5", "washer"}}));

  const TCliRun same = Migrate({"--verify", "--report", FFolder.File("same.json")});
  EXPECT_EQ(same.ExitCode, 0) << same.Out << same.Err;
  EXPECT_NE(same.Out.find("Verification finished: every table matches."), std::string::npos)
      << same.Out;
  const std::string sameJson = TTempFolder::Read(FFolder.File("same.json"));
  EXPECT_NE(sameJson.find(R"("outcome":"matched")"), std::string::npos) << sameJson;
  EXPECT_NE(sameJson.find(R"("missing":0,"extra":0,"changed":0)"), std::string::npos) << sameJson;

  const std::vector<TRow> state =
      QueryRows(Server(),
                "select table_name, records, checksum, verified_at, run "
                "from varkelo_migration");
  test::ExecuteOn(Server(),
                  "update items set name = 'bullone' where idkey = 3;"
                  "delete from items where idkey = 4;"
                  "insert into items (idkey, code, name) values (9, 9, 'extra')");
  const TCliRun changed = Migrate({"--verify", "--report", FFolder.File("changed.json")});
  EXPECT_EQ(changed.ExitCode, 2) << changed.Out << changed.Err;
  for (const char* text :
       {"items: record 2 (no. 3 in the file), column NAME: the value on the server differs",
        "items: 1 rows missing on the server, 1 extra, 1 changed.",
        "Verification finished: not every table matches."})
    EXPECT_NE(changed.Out.find(text), std::string::npos) << text << "\n" << changed.Out;
  const std::string json = TTempFolder::Read(FFolder.File("changed.json"));
  for (const char* text :
       {R"("outcome":"differs")", R"("difference":{"record":2,"recno":3,"column":"NAME",)",
        R"("missing":1,"extra":1,"changed":1)"})
    EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;

  // Nothing written: the rows as they were changed, the state as it was.
  EXPECT_EQ(
      Items(),
      (std::vector<TRow>{
          {"2", "2", "bolt"}, {"3", "3", "bullone"}, {"5", "5", "washer"}, {"9", "9", "extra"}}));
  EXPECT_EQ(QueryRows(Server(),
                      "select table_name, records, checksum, verified_at, run "
                      "from varkelo_migration"),
            state);
}

TEST_F(TCutOver, VerifyRefusesOptionsThatContradictTheMigrationAndTablesNeverMigrated) {
  ASSERT_EQ(Migrate({"--include-deleted"}).ExitCode, 0);
  const struct {
    std::vector<std::string> Options;
    std::string Error;
  } refusals[] = {
      {{"--plain"},
       "--plain contradicts the migration of table items, made with --typed "
       "--include-deleted --mode copy."},
      {{"--mode", "batch"}, "--mode batch contradicts the migration of table items"},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> options = {"--verify"};
    options.insert(options.end(), refusal.Options.begin(), refusal.Options.end());
    const TCliRun run = Migrate(options);
    EXPECT_EQ(run.ExitCode, 1) << refusal.Error;
    EXPECT_NE(run.Err.find(refusal.Error), std::string::npos) << run.Err;
  }
  // The recorded options are taken: the deleted record is compared too.
  const TCliRun agreed = Migrate({"--verify", "--typed"});
  EXPECT_EQ(agreed.ExitCode, 0) << agreed.Out << agreed.Err;

  test::TDbfBuilder other(0x03);
  other.Field("X", 'C', 2).Record({"a"});
  other.WriteTo(FFolder.Path() / "later.dbf");
  const TCliRun added = Migrate({"--verify"});
  EXPECT_EQ(added.ExitCode, 2) << added.Out << added.Err;
  EXPECT_NE(added.Out.find("later: not migrated to the server."), std::string::npos) << added.Out;
}

TEST_F(TCutOver, SyncBringsOverWhatChangedAndSetsBackWhatChangedOnTheServer) {
  ASSERT_EQ(Migrate().ExitCode, 0);
  test::ExecuteOn(Server(), "update items set name = 'bullone' where idkey = 3");
  // Record 2 changed, record 4 deleted, two appended.
  WriteItems(FFolder, {{"1", "gone", true},
                       {"2", "bolt M4"},
                       {"3", "nut"},
                       {"4", "screw", true},
                       {"5", "washer"},
                       {"6", "pin"},
                       {"7", "clip"}});
  const TCliRun sync = Migrate({"--sync", "--report", FFolder.File("sync.json")});
  ASSERT_EQ(sync.ExitCode, 0) << sync.Out << sync.Err;
  EXPECT_EQ(sync.Out.substr(0, sync.Out.find('\n')),
            "table  inserted  updated  deleted  unchanged  checksum matched  time  errors");
  EXPECT_NE(sync.Out.find("items         2        2        1          1  synced"),
            std::string::npos)
      << sync.Out;
  EXPECT_NE(sync.Out.find("Sync finished: every table is in line with its file."),
            std::string::npos)
      << sync.Out;
  const std::string json = TTempFolder::Read(FFolder.File("sync.json"));
  EXPECT_NE(json.find(R"("inserted":2,"updated":2,"deleted":1,"unchanged":1)"), std::string::npos)
      << json;
  EXPECT_EQ(Items(), (std::vector<TRow>{{"2", "2", "bolt M4"},
                                        {"3", "3", "nut"},
                                        {"5", "5", "washer"},
                                        {"6", "6", "pin"},
                                        {"7", "7", "clip"}}));
  EXPECT_EQ(Migrate({"--verify"}).ExitCode, 0);

  // Again: nothing left to change. A row the server adds later takes a key
  // after the records'.
  const TCliRun again = Migrate({"--sync"});
  EXPECT_NE(again.Out.find("items         0        0        0          5  synced"),
            std::string::npos)
      << again.Out;
  test::ExecuteOn(Server(), "insert into items (code, name) values (8, 'added')");
  EXPECT_EQ(QueryRows(Server(), "select max(idkey) from items"), (std::vector<TRow>{{"8"}}));

  // Packed: the records are numbered anew, and the table is loaded again whole.
  WriteItems(FFolder, {{"2", "bolt M4"}, {"3", "nut"}, {"6", "pin"}});
  const TCliRun packed = Migrate({"--sync"});
  ASSERT_EQ(packed.ExitCode, 0) << packed.Out << packed.Err;
  EXPECT_NE(packed.Out.find("items         3        0        6          0  reloaded"),
            std::string::npos)
      << packed.Out;
  EXPECT_NE(packed.Out.find("the file was packed (its records moved): reloaded whole."),
            std::string::npos)
      << packed.Out;
  EXPECT_EQ(Items(),
            (std::vector<TRow>{{"1", "2", "bolt M4"}, {"2", "3", "nut"}, {"3", "6", "pin"}}));
  EXPECT_EQ(Migrate({"--verify"}).ExitCode, 0);
}

TEST_F(TCutOver, SyncWithTheDeletedColumnChangesTheFlag) {
  ASSERT_EQ(Migrate({"--include-deleted"}).ExitCode, 0);
  WriteItems(FFolder,
             {{"1", "gone"}, {"2", "bolt", true}, {"3", "nut"}, {"4", "screw"}, {"5", "washer"}});
  const TCliRun sync = Migrate({"--sync"});
  ASSERT_EQ(sync.ExitCode, 0) << sync.Out << sync.Err;
  EXPECT_NE(sync.Out.find("items         0        2        0          3  synced"),
            std::string::npos)
      << sync.Out;
  EXPECT_EQ(QueryRows(Server(), "select idkey, name, deleted from items order by idkey"),
            (std::vector<TRow>{{"1", "gone", "f"},
                               {"2", "bolt", "t"},
                               {"3", "nut", "f"},
                               {"4", "screw", "f"},
                               {"5", "washer", "f"}}));
}

TEST_F(TCutOver, AFailingTableRollsTheWholeSyncBack) {
  test::TDbfBuilder first(0x03);
  first.Field("X", 'C', 8).Record({"one"});
  first.WriteTo(FFolder.Path() / "aaa.dbf");
  ASSERT_EQ(Migrate().ExitCode, 0);
  test::ExecuteOn(Server(), "alter table items add constraint no_bad check (name <> 'bad')");
  test::TDbfBuilder changed(0x03);
  changed.Field("X", 'C', 8).Record({"two"});
  changed.WriteTo(FFolder.Path() / "aaa.dbf");
  WriteItems(FFolder, {{"1", "gone", true}, {"2", "bad"}});

  const TCliRun sync = Migrate({"--sync"});
  EXPECT_EQ(sync.ExitCode, 1) << sync.Out << sync.Err;
  EXPECT_NE(sync.Out.find("no_bad"), std::string::npos) << sync.Out;
  EXPECT_NE(sync.Out.find("aaa: Nothing was changed: the sync was rolled back."), std::string::npos)
      << sync.Out;
  EXPECT_EQ(QueryRows(Server(), "select x from aaa"), (std::vector<TRow>{{"one"}}));
  EXPECT_EQ(Items().size(), 4u);
}

TEST_F(TCutOver, SyncMigratesNewTablesAndReloadsChangedOnesOnlyWhenAsked) {
  ASSERT_EQ(Migrate().ExitCode, 0);
  test::TDbfBuilder later(0x03);
  later.Field("X", 'C', 2).Record({"a"}).Record({"b"});
  const std::string laterFile = later.WriteTo(FFolder.Path() / "later.dbf");
  test::TDbfBuilder wider(0x03);
  wider.Field("CODE", 'N', 6).Field("NAME", 'C', 10).Field("QTY", 'N', 4);
  wider.Record({"2", "bolt", "7"});
  wider.WriteTo(FFolder.Path() / "items.dbf");

  const TCliRun skipped = Migrate({"--sync"});
  EXPECT_EQ(skipped.ExitCode, 2) << skipped.Out << skipped.Err;
  for (const char* text :
       {"items: its fields changed since the migration: not synced (--reload-changed reloads it).",
        "later: warning: new since the migration: migrated."})
    EXPECT_NE(skipped.Out.find(text), std::string::npos) << text << "\n" << skipped.Out;
  EXPECT_EQ(QueryRows(Server(), "select idkey, x from later order by idkey"),
            (std::vector<TRow>{{"1", "a"}, {"2", "b"}}));
  EXPECT_EQ(Items().size(), 4u);

  const TCliRun reloaded = Migrate({"--sync", "--reload-changed"});
  EXPECT_EQ(reloaded.ExitCode, 0) << reloaded.Out << reloaded.Err;
  EXPECT_NE(reloaded.Out.find("items: warning: its fields changed since the migration: "
                              "reloaded whole."),
            std::string::npos)
      << reloaded.Out;
  EXPECT_EQ(QueryRows(Server(), "select idkey, code, name, qty from items"),
            (std::vector<TRow>{{"1", "2", "bolt", "7"}}));
  EXPECT_EQ(Migrate({"--verify"}).ExitCode, 0);

  // Gone from the sources: reported, left on the server.
  std::filesystem::remove(laterFile);
  const TCliRun gone = Migrate({"--sync"});
  EXPECT_EQ(gone.ExitCode, 0) << gone.Out << gone.Err;
  EXPECT_NE(gone.Out.find("table later was migrated but is no longer among the sources"),
            std::string::npos)
      << gone.Out;
  EXPECT_EQ(QueryRows(Server(), "select count(*) from later"), (std::vector<TRow>{{"2"}}));
}

TEST_F(TCutOver, ATableOfOneFieldWithEmptyValuesKeepsItsKeysAndFlags) {
  test::TDbfBuilder single(0x03);
  single.Field("X", 'C', 3).Record({""}).Record({"b"}, true).Record({""});
  single.WriteTo(FFolder.Path() / "single.dbf");
  // Plain columns take an empty value as an empty text.
  ASSERT_EQ(Migrate({"--include-deleted", "--plain"}).ExitCode, 0);
  EXPECT_EQ(QueryRows(Server(), "select idkey, x, deleted from single order by idkey"),
            (std::vector<TRow>{{"1", "", "f"}, {"2", "b", "t"}, {"3", "", "f"}}));
  single.Record({""});
  single.WriteTo(FFolder.Path() / "single.dbf");
  const TCliRun sync = Migrate({"--sync"});
  EXPECT_EQ(sync.ExitCode, 0) << sync.Out << sync.Err;
  EXPECT_EQ(QueryRows(Server(), "select idkey, x, deleted from single where idkey = 4"),
            (std::vector<TRow>{{"4", "", "f"}}));
  EXPECT_EQ(Migrate({"--verify"}).ExitCode, 0);
}

// The record's deleted flag set in place, as the old application sets it.
void FlagDeleted(const std::string& file, int recNo) {
  std::fstream table(file, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[12];
  table.read(reinterpret_cast<char*>(header), sizeof header);
  const int headerLength = header[8] | header[9] << 8;
  const int recordLength = header[10] | header[11] << 8;
  table.seekp(headerLength + (recNo - 1) * recordLength);
  table.put('*');
}

TEST(CutOverContainer, AParentAndItsChildDeletedInEitherOrderUnderDeferredForeignKeys) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  const std::string dbc = test::WriteSampleDatabase(folder.Path() / "db");
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  ASSERT_EQ(RunVarkeloCli(folder, {"migrate", dbc, "--servers", servers}).ExitCode, 0);

  // Customer 2 goes first, while its order is still there.
  FlagDeleted((folder.Path() / "db" / "customers.dbf").string(), 2);
  FlagDeleted((folder.Path() / "db" / "orders.dbf").string(), 2);
  const TCliRun sync = RunVarkeloCli(folder, {"migrate", dbc, "--servers", servers, "--sync"});
  ASSERT_EQ(sync.ExitCode, 0) << sync.Out << sync.Err;
  EXPECT_EQ(QueryRows(server, "select customer_id from customers order by 1"),
            (std::vector<TRow>{{"1"}, {"3"}}));
  EXPECT_EQ(QueryRows(server, "select order_id from orders order by 1"),
            (std::vector<TRow>{{"10"}, {"12"}}));
  EXPECT_EQ(QueryRows(server,
                      "select condeferrable from pg_constraint where conname = "
                      "'orders_by_cust_fkey'"),
            (std::vector<TRow>{{"t"}}));
}

}  // namespace
}  // namespace varkelo
