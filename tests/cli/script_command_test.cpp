// `varkelo-cli script` on .dbf files built in a throwaway folder.
#include <gtest/gtest.h>

#include "run_cli.h"
#include "support/dbf_builder.h"

namespace varkelo {
namespace {

using test::RunVarkeloCli;
using test::TDbfBuilder;
using test::TTempFolder;

std::string WriteTable(const TTempFolder& folder, const std::string& secondName = "QTA") {
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57)
      .Field("NOME", 'C', 30)
      .Field(secondName, 'N', 6)
      .Field("NATO", 'D', 8)
      .Record({"x", "1", "20240305"});
  return builder.WriteTo(folder.File("t.dbf"));
}

TEST(ScriptCommand, PrintsTheScriptOfEachDialect) {
  TTempFolder folder;
  const std::string table = WriteTable(folder);
  const struct {
    std::string Kind, Script;
  } cases[] = {
      {"postgresql",
       "-- POSTGRESQL\nCREATE TABLE clienti (\nidkey serial primary key,\nNOME varchar(30),\n"
       "QTA int,\nNATO text\n)\n"},
      {"postgresql-7",
       "-- POSTGRESQL\nCREATE TABLE clienti (\nidkey serial primary key,\nNOME varchar(30),\n"
       "QTA int,\nNATO text\n)\n"},
      // The C locale's short date is yyyy-mm-dd.
      {"mssql",
       "-- MSSQL\nCREATE TABLE clienti (\nidkey int IDENTITY(1,1),\nNOME varchar(30),\n"
       "QTA varchar(11),\nNATO varchar(30),\nPRIMARY KEY (idkey)\n)\n"},
      {"mysql",
       "-- MARIADB\nCREATE TABLE clienti (\nidkey bigint auto_increment primary key,\n"
       "NOME varchar(30),\nQTA int,\nNATO varchar(30)\n"
       ") default charset=utf8mb4 collate=utf8mb4_bin\n"},
      {"sqlite",
       "-- SQLITE\nCREATE TABLE clienti (\nidkey integer primary key,\nNOME varchar(30),\n"
       "QTA int,\nNATO text\n)\n"},
  };
  for (const auto& c : cases) {
    const auto run = RunVarkeloCli(
        folder, {"script", table, "--table", "clienti", "--dbtype", c.Kind}, {"LC_ALL=C"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Script) << c.Kind;
  }
}

TEST(ScriptCommand, RefusesUnknownKindsAndQuotesFieldNames) {
  TTempFolder folder;
  auto run = RunVarkeloCli(
      folder, {"script", WriteTable(folder), "--table", "t", "--dbtype", "PostgreSQL"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find("\"PostgreSQL\""), std::string::npos) << run.Err;

  // A name that is no plain identifier goes in quoted.
  run = RunVarkeloCli(
      folder, {"script", WriteTable(folder, "A-B"), "--table", "t", "--dbtype", "postgresql"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("\n\"a-b\" int,\n"), std::string::npos) << run.Out;

  run = RunVarkeloCli(
      folder, {"script", folder.File("missing.dbf"), "--table", "t", "--dbtype", "postgresql"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("missing.dbf"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace varkelo
