// `varkelo-cli import --indexes` and `script --indexes` against index tags
// built byte by byte: server indexes after the rows, a unique tag the data
// does not allow made a plain index with a warning, other tags skipped; the
// tags of a FoxPro table's .cdx likewise, a FOR clause that maps making a
// partial index.
#include <gtest/gtest.h>

#include "run_cli.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::RunVarkeloCli;
using test::TCdxBuilder;
using test::TCdxTag;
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
                         "Import finished.\n"),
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

// A Visual FoxPro table whose second record is flagged deleted, with the
// tags of its .cdx: a candidate key, keys over every copied row, a FOR clause
// that maps and one that does not, a key over a long field name.
std::string WriteFoxProTable(const TTempFolder& folder) {
  TCdxBuilder()
      .Tag(TCdxTag("CONTACT", "UPPER(contact_type_id)"))
      .Tag(TCdxTag("ID", "BINTOC(ID)").AsCandidate().WithKeyLength(4))
      .Tag(TCdxTag("NAME", "UPPER(NAME)").WithFor("!DELETED()"))
      .Tag(TCdxTag("POSITIVE", "QTY").WithFor("NOT DELETED() AND QTY > 0").WithKeyLength(4))
      .Tag(TCdxTag("SOME", "NAME").WithFor("NAME = 'R'"))
      .WriteTo(folder.File("contatti.cdx"));
  const auto integer = [](std::int32_t value) {
    return test::Le32(static_cast<std::uint32_t>(value));
  };
  return TDbfBuilder(0x30)
      .LanguageId(0x03)
      .ProductionIndex(1)
      .Field("ID", 'I', 4)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'I', 4)
      .Record({integer(1), "Rossi", integer(5)})
      .Record({integer(1), "Verdi", integer(0)}, true)
      .Record({integer(2), "Bianchi", integer(0)})
      .WriteTo(folder.Path() / "contatti.dbf");
}

TEST(ImportIndexes, ScriptPrintsTheIndexesOfAStructuralCdx) {
  TTempFolder folder;
  const std::string table = WriteFoxProTable(folder);
  for (const char* kind : {"postgresql", "mssql"}) {
    const TCliRun run = RunVarkeloCli(
        folder, {"script", table, "--table", "fox_ix", "--dbtype", kind, "--indexes", "--typed"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string upper = std::string(kind) == "mssql" ? "NAME" : "upper(NAME)";
    EXPECT_NE(run.Out.find(")\n"
                           "CREATE UNIQUE INDEX fox_ix_ID ON fox_ix (ID)\n"
                           "CREATE INDEX fox_ix_NAME ON fox_ix (" +
                           upper +
                           ")\n"
                           "CREATE INDEX fox_ix_POSITIVE ON fox_ix (QTY) WHERE QTY > 0\n"
                           "-- tag CONTACT skipped: UPPER(contact_type_id)\n"
                           "-- tag SOME skipped: NAME FOR NAME = 'R'\n"),
              std::string::npos)
        << run.Out;
  }
}

TEST(ImportIndexes, ImportCreatesTheIndexesOfAStructuralCdxWithAPartialOne) {
  VARKELO_REQUIRE_PG(server);
  TTempFolder folder;
  const std::string table = WriteFoxProTable(folder);
  const std::string cdx = TTempFolder::Read(folder.File("contatti.cdx"));
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  test::ExecuteOn(server, "drop table if exists fox_ix");
  const TCliRun run = RunVarkeloCli(
      folder, {"import", table, "--servers", servers, "--table", "fox_ix", "--indexes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("tag CONTACT skipped: UPPER(contact_type_id)\n"
                         "tag SOME skipped: NAME FOR NAME = 'R'\n"
                         "index fox_ix_ID created\n"
                         "index fox_ix_NAME created\n"
                         "index fox_ix_POSITIVE created\n"
                         "Import finished.\n"),
            std::string::npos)
      << run.Out;
  // The deleted record shared ID 1: among the copied rows the key is unique.
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(test::QueryRows(server,
                            "select indexname, indexdef like '%UNIQUE%', "
                            "coalesce(substring(indexdef from 'WHERE .*$'), '') from pg_indexes "
                            "where tablename = 'fox_ix' and indexname <> 'fox_ix_pkey' "
                            "order by indexname"),
            (std::vector<TRow>{{"fox_ix_id", "t", ""},
                               {"fox_ix_name", "f", ""},
                               {"fox_ix_positive", "f", "WHERE (qty > 0)"}}));
  EXPECT_EQ(test::QueryRows(server, "select id, name, qty from fox_ix order by idkey"),
            (std::vector<TRow>{{"1", "Rossi", "5"}, {"2", "Bianchi", "0"}}));
  EXPECT_EQ(TTempFolder::Read(folder.File("contatti.cdx")), cdx);
}

}  // namespace
}  // namespace varkelo
