// `varkelo-cli` into a SQLite file, as a black box: a profile with only the
// file, port 0 and no host, user or password, added from the command line;
// an import that creates the file and keeps what another table holds there.
#include <gtest/gtest.h>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/destinations.h"

namespace varkelo {
namespace {

using test::TDestinationRow;
using test::TTempFolder;

TEST(SqliteImport, AProfileOfTheFileAloneImportsIntoIt) {
  TTempFolder folder;
  const std::string servers = folder.File("servers.csv");
  const std::string file = folder.File("copia.sqlite");
  const auto added =
      test::RunVarkeloCli(folder, {"profiles", "add", "descr=copia", "port=0", "database=" + file,
                                   "dbtype=sqlite", "--servers", servers});
  ASSERT_EQ(added.ExitCode, 0) << added.Err;
  const std::string table = test::TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .Field("NOME", 'C', 10)
                                .Field("IMPORTO", 'N', 23, 2)
                                .Record({"Anna", "12345678901234567890.12"})
                                .Record({"Zoe", ""})
                                .WriteTo(folder.File("clienti.dbf"));
  for (const std::string name : {"clienti", "altri"}) {
    const auto run = test::RunVarkeloCli(folder, {"import", table, "--table", name, "--typed",
                                                  "--profile", "copia", "--servers", servers});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
  }
  test::TDestination destination{"sqlite", {}};
  destination.Settings.Database = file;
  EXPECT_EQ(test::DestinationRows(destination,
                                  "select idkey, nome, importo, typeof(importo) from clienti"),
            (std::vector<TDestinationRow>{{"1", "Anna", "12345678901234567890.12", "text"},
                                          {"2", "Zoe", std::nullopt, "null"}}));
  EXPECT_EQ(test::DestinationRows(destination, "select count(*) from altri"),
            (std::vector<TDestinationRow>{{"2"}}));
}

}  // namespace
}  // namespace varkelo
