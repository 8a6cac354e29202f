// `varkelo-cli import` ended part-way, as a black box against the test
// PostgreSQL server: Ctrl-C and SIGTERM stop it with exit 130 and its report,
// a connection the server ends gives exit 1 with the same report, a record
// the server refuses in the batch mode leaves the records before it as the
// exact mode does, and --resume completes the table as one uninterrupted run
// fills it, or refuses a table that holds something else.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <regex>
#include <thread>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::RunVarkeloCli;
using test::TCliProcess;
using test::TCliRun;
using test::TDbfBuilder;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

constexpr int kRecords = 40000;

std::int64_t RowCount(const TPgServer& server, const std::string& table) {
  if (QueryRows(server, "select to_regclass('" + table + "') is null") == std::vector<TRow>{{"t"}})
    return 0;
  return std::stoll(*QueryRows(server, "select count(*) from " + table)[0][0]);
}

// The number the report gives after `label`, or -1.
std::int64_t NumberAfter(const std::string& text, const std::string& label) {
  const std::smatch match = [&] {
    std::smatch found;
    std::regex_search(text, found, std::regex(label + "([0-9]+)"));
    return found;
  }();
  return match.empty() ? -1 : std::stoll(match[1].str());
}

class ImportResume : public ::testing::Test {
 protected:
  void Prepare(const TPgServer& server, const std::string& table) {
    FServers = FFolder.Write(
        "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
    FTable = table;
    test::ExecuteOn(server, "drop table if exists " + table);
  }

  // CODICE numbers the records; NOME says which file they came from.
  std::string WriteSource(const std::string& name, int records, const std::string& tag) {
    TDbfBuilder builder(0x03);
    builder.Field("CODICE", 'N', 8).Field("NOME", 'C', 12);
    for (int i = 1; i <= records; ++i) builder.Record({std::to_string(i), tag + std::to_string(i)});
    return builder.WriteTo(FFolder.File(name));
  }

  std::vector<std::string> Arguments(const std::string& source,
                                     const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments = {"import", source,    "--servers",
                                          FServers, "--table", FTable};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // Waits until the run has stored some rows.
  void AwaitRows(const TPgServer& server) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RowCount(server, FTable) < 10 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(RowCount(server, FTable), 10);
  }

  // Every record 1..kRecords of `tag`, keyed by its number.
  void ExpectWholeTable(const TPgServer& server, const std::string& tag) const {
    EXPECT_EQ(QueryRows(server,
                        "select count(*), count(distinct idkey), min(idkey), max(idkey) "
                        "from " +
                            FTable),
              (std::vector<TRow>{{std::to_string(kRecords), std::to_string(kRecords), "1",
                                  std::to_string(kRecords)}}));
    EXPECT_EQ(QueryRows(server, "select count(*) from " + FTable +
                                    " where codice <> idkey or nome <> '" + tag + "' || idkey"),
              (std::vector<TRow>{{"0"}}));
  }

  TTempFolder FFolder;
  std::string FServers;
  std::string FTable;
};

TEST_F(ImportResume, SignalStopsWithTheReportAndResumeCompletes) {
  VARKELO_REQUIRE_PG(server);
  const std::string source = WriteSource("clienti.dbf", kRecords, "n");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Prepare(server, "cli_signal");
    TCliProcess process(FFolder, Arguments(source, {"--mode", "exact"}));
    AwaitRows(server);
    ASSERT_EQ(kill(process.Pid(), signal), 0);
    const TCliRun stopped = process.Wait();
    ASSERT_EQ(stopped.ExitCode, 130) << stopped.Err;
    const std::int64_t stored = NumberAfter(stopped.Err, "Records stored on the server: ");
    EXPECT_EQ(stored, RowCount(server, FTable)) << stopped.Err;
    EXPECT_EQ(NumberAfter(stopped.Err, "Import stopped on request before record "), stored + 1)
        << stopped.Err;
    EXPECT_NE(stopped.Err.find(" of " + std::to_string(kRecords)), std::string::npos);
    EXPECT_NE(stopped.Err.find("--resume"), std::string::npos) << stopped.Err;
    EXPECT_EQ(stopped.Out.find("Import finished."), std::string::npos);

    const TCliRun resumed = RunVarkeloCli(FFolder, Arguments(source, {"--resume"}));
    ASSERT_EQ(resumed.ExitCode, 0) << resumed.Err;
    ExpectWholeTable(server, "n");
  }
}

TEST_F(ImportResume, EndedSessionIsReportedAndResumed) {
  VARKELO_REQUIRE_PG(server);
  const std::string source = WriteSource("clienti.dbf", kRecords, "n");
  Prepare(server, "cli_ended");
  TCliProcess process(FFolder, Arguments(source, {"--mode", "exact"}));
  AwaitRows(server);
  EXPECT_EQ(QueryRows(server,
                      "select pg_terminate_backend(pid, 10000) from pg_stat_activity where "
                      "application_name = 'Varkelo' and query like '%cli_ended%'"),
            (std::vector<TRow>{{"t"}}));
  const TCliRun failed = process.Wait();
  ASSERT_EQ(failed.ExitCode, 1) << failed.Err;
  const std::int64_t stored = NumberAfter(failed.Err, "Records stored on the server: ");
  EXPECT_EQ(stored, RowCount(server, FTable)) << failed.Err;
  EXPECT_EQ(NumberAfter(failed.Err, "Import interrupted at record "), stored + 1) << failed.Err;
  EXPECT_NE(failed.Err.find("--resume"), std::string::npos) << failed.Err;

  // Another file refuses to resume, and nothing is sent.
  const std::string other = WriteSource("altro.dbf", kRecords, "x");
  const TCliRun refused = RunVarkeloCli(FFolder, Arguments(other, {"--resume", "--mode", "copy"}));
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("Cannot resume the import into table cli_ended: the last row (idkey " +
                             std::to_string(stored) + ") does not match record " +
                             std::to_string(stored) + " of the file"),
            std::string::npos)
      << refused.Err;
  EXPECT_EQ(RowCount(server, FTable), stored);

  const TCliRun resumed = RunVarkeloCli(FFolder, Arguments(source, {"--resume", "--mode", "copy"}));
  ASSERT_EQ(resumed.ExitCode, 0) << resumed.Err;
  ExpectWholeTable(server, "n");

  // Emptying the table is no way to resume it.
  const TCliRun both = RunVarkeloCli(FFolder, Arguments(source, {"--resume", "--empty"}));
  EXPECT_NE(both.ExitCode, 0);
  EXPECT_NE(both.Err.find("--resume"), std::string::npos) << both.Err;
  EXPECT_EQ(RowCount(server, FTable), kRecords);
}

// The batch mode sends transactions of 1000 records; a record the server
// refuses first in the table, last or first in a transaction, or last in the
// table, leaves exactly the records before it, with the exact mode's report,
// and --resume completes the table once the server takes the record. The
// rows carry the keys the exact mode gives them.
TEST_F(ImportResume, BatchFailureKeepsTheRecordsBeforeIt) {
  VARKELO_REQUIRE_PG(server);
  constexpr int kTable = 2500;
  const std::string source = WriteSource("lotti.dbf", kTable, "n");
  // Records 1..count, each keyed by its number.
  const auto expectRecords = [&](int count) {
    EXPECT_EQ(QueryRows(server,
                        "select count(*), coalesce(max(idkey), 0), count(*) filter (where "
                        "codice <> idkey or nome <> 'n' || codice) from cli_batch_fail"),
              (std::vector<TRow>{{std::to_string(count), std::to_string(count), "0"}}));
  };
  for (const int failing : {1, 1000, 1001, kTable}) {
    SCOPED_TRACE(failing);
    std::map<std::string, std::string> reports;
    for (const std::string mode : {"exact", "batch"}) {
      SCOPED_TRACE(mode);
      Prepare(server, "cli_batch_fail");
      test::ExecuteOn(server,
                      "create table cli_batch_fail (idkey serial primary key, codice "
                      "integer, nome varchar(12) constraint refused check (nome <> 'n" +
                          std::to_string(failing) + "'))");
      const TCliRun failed = RunVarkeloCli(FFolder, Arguments(source, {"--mode", mode}));
      ASSERT_EQ(failed.ExitCode, 1) << failed.Err;
      expectRecords(failing - 1);
      reports[mode] = std::regex_replace(failed.Err, std::regex(mode + " mode"), "mode");
    }
    EXPECT_EQ(reports["batch"], reports["exact"]);
    const std::string& report = reports["batch"];
    EXPECT_NE(report.find("violates check constraint \"refused\""), std::string::npos) << report;
    EXPECT_NE(report.find("Import interrupted at record " + std::to_string(failing) + " of " +
                          std::to_string(kTable) + " (record no. " + std::to_string(failing) +
                          " of the file)."),
              std::string::npos)
        << report;
    EXPECT_EQ(NumberAfter(report, "Records stored on the server: "), failing - 1) << report;

    test::ExecuteOn(server, "alter table cli_batch_fail drop constraint refused");
    const TCliRun resumed = RunVarkeloCli(FFolder, Arguments(source, {"--resume"}));
    ASSERT_EQ(resumed.ExitCode, 0) << resumed.Err;
    expectRecords(kTable);
  }
}

}  // namespace
}  // namespace varkelo
