// `varkelo-cli import` against the test PostgreSQL server: what it prints,
// what arrives, how it fails, and that the password shows nowhere.
#include <gtest/gtest.h>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::ProfileLine;
using test::QueryRows;
using test::RunVarkeloCli;
using test::ServersFile;
using test::TCliRun;
using test::TDbfBuilder;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

class ImportCommand : public ::testing::Test {
 protected:
  std::string WriteTable(const std::vector<std::string>& codes) {
    TDbfBuilder builder(0x03);
    builder.LanguageId(0x57).Field("CODICE", 'C', 6).Field("NOME", 'C', 10);
    for (std::size_t i = 0; i < codes.size(); ++i)
      builder.Record({codes[i], "nome" + std::to_string(i + 1)});
    return builder.WriteTo(FFolder.File("clienti.dbf"));
  }

  // In Italian: the summary is the wizard's, word for word.
  TCliRun Import(const std::vector<std::string>& extra,
                 const std::vector<std::string>& env = test::kItalian) {
    std::vector<std::string> arguments = {"import", FTable, "--servers", FServers};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunVarkeloCli(FFolder, arguments, env);
  }

  TTempFolder FFolder;
  std::string FTable;
  std::string FServers;
};

TEST_F(ImportCommand, PrintsTheSummaryAndCopiesEveryRecord) {
  VARKELO_REQUIRE_PG(server);
  FTable = WriteTable({"A1", "B'2", "C\\3"});
  FServers =
      FFolder.Write("servers.csv", ServersFile({ProfileLine("Prova", server, server.Password)}));
  for (const char* mode : {"exact", "batch", "copy"}) {
    test::ExecuteOn(server, "drop table if exists cli_import");
    const TCliRun run = Import({"--table", "cli_import", "--empty", "--mode", mode});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "Connessione al server 'Prova'\n"
              "Apertura del database '" +
                  server.Database +
                  "'\n"
                  "Creazione della tabella di destinazione 'cli_import' nel caso non esista già\n"
                  "Svuotamento tabella destinazione 'cli_import' se esiste già e contiene records\n"
                  "Copia records dal file '" +
                  FTable +
                  "' alla tabella 'cli_import'\n"
                  "Import terminato.\n");
    // Not a terminal: no progress bar.
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(QueryRows(server, "select codice, nome from cli_import order by idkey"),
              (std::vector<TRow>{{"A1", "nome1"}, {"B'2", "nome2"}, {"C\\3", "nome3"}}))
        << mode;
  }
}

TEST_F(ImportCommand, ChoosesTheProfileByDescription) {
  VARKELO_REQUIRE_PG(server);
  FTable = WriteTable({"A1"});
  TPgServer unreachable = server;
  unreachable.Port = 1;
  FServers =
      FFolder.Write("servers.csv", ServersFile({ProfileLine("Altro", unreachable, "wrong"),
                                                ProfileLine("Giusto", server, server.Password)}));
  test::ExecuteOn(server, "drop table if exists cli_profile");
  TCliRun run = Import({"--table", "cli_profile", "--profile", "Giusto"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("Connessione al server 'Giusto'\n", 0), 0u);

  run = Import({"--table", "cli_profile", "--profile", "Nessuno"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("\"Nessuno\""), std::string::npos) << run.Err;

  // The default is the first profile, which here cannot connect.
  run = Import({"--table", "cli_profile"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err.find("wrong"), std::string::npos) << run.Err;
}

TEST_F(ImportCommand, FailureReportsTheServersMessageAndKeepsWhatWasCommitted) {
  VARKELO_REQUIRE_PG(server);
  FTable = WriteTable({"1", "2", "x", "4"});
  FServers =
      FFolder.Write("servers.csv", ServersFile({ProfileLine("Prova", server, server.Password)}));
  for (const char* mode : {"exact", "batch"}) {
    test::ExecuteOn(server,
                    "drop table if exists cli_fail; create table cli_fail (codice int, nome text)");
    const TCliRun run = Import({"--table", "cli_fail", "--no-create", "--mode", mode});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("invalid input syntax for type integer: \"x\""), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out.find("Import terminato."), std::string::npos);
    EXPECT_EQ(run.Out.find("Creazione"), std::string::npos);
    EXPECT_EQ(QueryRows(server, "select codice from cli_fail order by codice"),
              (std::vector<TRow>{{"1"}, {"2"}}))
        << mode;
  }
}

TEST_F(ImportCommand, PasswordComesFromTheProfileOrLibpqAndIsNeverShown) {
  VARKELO_REQUIRE_PG(server);
  FTable = WriteTable({"A1"});
  // An empty password in the profile leaves libpq to take PGPASSWORD.
  FServers = FFolder.Write("servers.csv", ServersFile({ProfileLine("Prova", server, "")}));
  test::ExecuteOn(server, "drop table if exists cli_secret");
  TCliRun run = Import({"--table", "cli_secret"}, {"PGPASSWORD=" + server.Password});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;

  FServers = FFolder.Write("servers.csv", ServersFile({ProfileLine("Prova", server, "s3cr3t-pw")}));
  run = Import({"--table", "cli_secret"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("password authentication failed"), std::string::npos) << run.Err;
  EXPECT_EQ((run.Out + run.Err).find("s3cr3t-pw"), std::string::npos);
}

TEST_F(ImportCommand, NoProfileNoRun) {
  FTable = WriteTable({"A1"});
  for (const std::string& content : {std::string(), ServersFile()}) {
    FServers = FFolder.Write("servers.csv", content);
    const TCliRun run = Import({"--table", "t"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Nessuna connessione a database."), std::string::npos) << run.Err;
  }
  FServers = FFolder.File("missing.csv");
  EXPECT_EQ(Import({"--table", "t"}).ExitCode, 1);
}

}  // namespace
}  // namespace varkelo
