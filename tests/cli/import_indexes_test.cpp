// `varkelo-cli import --indexes` and `script --indexes` against index tags
// built byte by byte: server indexes after the rows, a unique tag the data
// does not allow made a plain index with a warning, other tags skipped.
#include <gtest/gtest.h>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::RunVarkeloCli;
using test::TCliRun;
using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TRow;
using test::TTempFolder;

// CODICE is unique in the data, NOME is not.
std::string WriteIndexedTable(const TTempFolder& folder) {
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"CODICE", "CODICE", 0x40})
      .Tag({"NOME", "UPPER(NOME)", 0x40})
      .Tag({"PARTE", "SUBSTR(NOME,1,2)"})
      .WriteTo(folder.File("clienti.mdx"));
  return TDbfBuilder(0x03)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("CODICE", 'C', 6)
      .Field("NOME", 'C', 10)
      .Record({"A1", "Rossi"})
      .Record({"B2", "rossi"})
      .WriteTo(folder.Path() / "clienti.dbf");
}

TEST(ImportIndexes, ScriptPrintsTheIndexesAndTheSkippedTags) {
  TTempFolder folder;
  const std::string table = WriteIndexedTable(folder);
  const TCliRun run = RunVarkeloCli(
      folder, {"script", table, "--table", "cli_ix", "--dbtype", "postgresql", "--indexes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find(")\n"
                         "CREATE UNIQUE INDEX cli_ix_CODICE ON cli_ix (CODICE)\n"
                         "CREATE UNIQUE INDEX cli_ix_NOME ON cli_ix (upper(NOME))\n"
                         "-- tag PARTE skipped: SUBSTR(NOME,1,2)\n"),
            std::string::npos)
      << run.Out;
}

TEST(ImportIndexes, ImportCreatesTheIndexesOnceTheRowsAreIn) {
  VARKELO_REQUIRE_PG(server);
  TTempFolder folder;
  const std::string table = WriteIndexedTable(folder);
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  test::ExecuteOn(server, "drop table if exists cli_ix");
  const TCliRun run = RunVarkeloCli(
      folder, {"import", table, "--servers", servers, "--table", "cli_ix", "--indexes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("tag PARTE skipped: SUBSTR(NOME,1,2)\n"
                         "index cli_ix_CODICE created\n"
                         "index cli_ix_NOME created\n"
                         "Import terminato.\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Err.find("warning: unique index cli_ix_NOME not created ("), std::string::npos)
      << run.Err;
  EXPECT_EQ(test::QueryRows(server,
                            "select indexname, indexdef like '%UNIQUE%' from pg_indexes "
                            "where tablename = 'cli_ix' and indexname <> 'cli_ix_pkey' "
                            "order by indexname"),
            (std::vector<TRow>{{"cli_ix_codice", "t"}, {"cli_ix_nome", "f"}}));
  EXPECT_EQ(test::QueryRows(server, "select count(*) from cli_ix"), (std::vector<TRow>{{"2"}}));
}

}  // namespace
}  // namespace varkelo
