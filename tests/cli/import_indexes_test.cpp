// `varkelo-cli import --indexes` and `script --indexes` against index tags
// built byte by byte: server indexes after the rows, a unique tag the data
// does not allow made a plain index with a warning, other tags skipped; the
// tags of a FoxPro table's .cdx likewise, a FOR clause that maps making a
// partial index.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// Each indexed table: the index file it comes with, what `script` prints for
// each server kind, and what `import` prints, warns and leaves on the server.
struct TIndexedTableCase {
  const char* Name;
  std::string (*Write)(const TTempFolder&);
  const char* IndexFile;
  const char* Table;
  std::vector<std::string> ScriptOptions;
  // Server kind and the script's text from the closing bracket of the table on.
  std::vector<std::pair<const char*, std::string>> Scripts;
  std::string ImportOut;
  // A part of what stderr says; empty when it must say nothing.
  std::string ImportErr;
  // Name, uniqueness and WHERE clause of each server index but the key's.
  std::vector<TRow> Indexes;
  const char* RowsQuery;
  std::vector<TRow> Rows;
};

const TIndexedTableCase kCases[] = {
    {"mdx",
     WriteIndexedTable,
     "clienti.mdx",
     "cli_ix",
     {},
     {{"postgresql",
       ")\n"
       "CREATE UNIQUE INDEX cli_ix_CODICE ON cli_ix (CODICE)\n"
       "CREATE UNIQUE INDEX cli_ix_NOME ON cli_ix (upper(NOME))\n"
       "-- tag PARTE skipped: SUBSTR(NOME,1,2)\n"}},
     "tag PARTE skipped: SUBSTR(NOME,1,2)\n"
     "index cli_ix_CODICE created\n"
     "index cli_ix_NOME created\n"
     "Import finished.\n",
     "warning: unique index cli_ix_NOME not created (",
     {{"cli_ix_codice", "t", ""}, {"cli_ix_nome", "f", ""}},
     "select count(*) from cli_ix",
     {{"2"}}},
    {"cdx",
     WriteFoxProTable,
     "contatti.cdx",
     "fox_ix",
     {"--typed"},
     {{"postgresql",
       ")\n"
       "CREATE UNIQUE INDEX fox_ix_ID ON fox_ix (ID)\n"
       "CREATE INDEX fox_ix_NAME ON fox_ix (upper(NAME))\n"
       "CREATE INDEX fox_ix_POSITIVE ON fox_ix (QTY) WHERE QTY > 0\n"
       "-- tag CONTACT skipped: UPPER(contact_type_id)\n"
       "-- tag SOME skipped: NAME FOR NAME = 'R'\n"},
      {"mssql",
       ")\n"
       "CREATE UNIQUE INDEX fox_ix_ID ON fox_ix (ID)\n"
       "CREATE INDEX fox_ix_NAME ON fox_ix (NAME)\n"
       "CREATE INDEX fox_ix_POSITIVE ON fox_ix (QTY) WHERE QTY > 0\n"
       "-- tag CONTACT skipped: UPPER(contact_type_id)\n"
       "-- tag SOME skipped: NAME FOR NAME = 'R'\n"}},
     "tag CONTACT skipped: UPPER(contact_type_id)\n"
     "tag SOME skipped: NAME FOR NAME = 'R'\n"
     "index fox_ix_ID created\n"
     "index fox_ix_NAME created\n"
     "index fox_ix_POSITIVE created\n"
     "Import finished.\n",
     // The deleted record shared ID 1: among the copied rows the key is unique.
     "",
     {{"fox_ix_id", "t", ""},
      {"fox_ix_name", "f", ""},
      {"fox_ix_positive", "f", "WHERE (qty > 0)"}},
     "select id, name, qty from fox_ix order by idkey",
     {{"1", "Rossi", "5"}, {"2", "Bianchi", "0"}}},
};

TEST(ImportIndexes, ScriptPrintsTheIndexesAndTheSkippedTags) {
  for (const TIndexedTableCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const std::string table = c.Write(folder);
    for (const auto& [kind, script] : c.Scripts) {
      std::vector<std::string> arguments = {"script",   table, "--table",  c.Table,
                                            "--dbtype", kind,  "--indexes"};
      arguments.insert(arguments.end(), c.ScriptOptions.begin(), c.ScriptOptions.end());
      const TCliRun run = RunVarkeloCli(folder, arguments);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_NE(run.Out.find(script), std::string::npos) << kind << "\n" << run.Out;
    }
  }
}

TEST(ImportIndexes, ImportCreatesTheIndexesOnceTheRowsAreIn) {
  VARKELO_REQUIRE_PG(server);
  for (const TIndexedTableCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const std::string table = c.Write(folder);
    const std::string index = TTempFolder::Read(folder.File(c.IndexFile));
    const std::string servers = folder.Write(
        "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
    test::ExecuteOn(server, std::string("drop table if exists ") + c.Table);
    const TCliRun run = RunVarkeloCli(
        folder, {"import", table, "--servers", servers, "--table", c.Table, "--indexes"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find(c.ImportOut), std::string::npos) << run.Out;
    if (c.ImportErr.empty())
      EXPECT_EQ(run.Err, "");
    else
      EXPECT_NE(run.Err.find(c.ImportErr), std::string::npos) << run.Err;
    EXPECT_EQ(
        test::QueryRows(server, std::string("select indexname, indexdef like '%UNIQUE%', "
                                            "coalesce(substring(indexdef from 'WHERE .*$'), '') "
                                            "from pg_indexes where tablename = '") +
                                    c.Table + "' and indexname <> '" + c.Table +
                                    "_pkey' order by indexname"),
        c.Indexes);
    EXPECT_EQ(test::QueryRows(server, c.RowsQuery), c.Rows);
    EXPECT_EQ(TTempFolder::Read(folder.File(c.IndexFile)), index);
  }
}

}  // namespace
}  // namespace varkelo
