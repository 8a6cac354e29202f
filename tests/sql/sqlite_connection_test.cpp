// The SQLite connection on files of the test's own: a missing file is
// created and an existing one keeps what it holds, foreign keys are
// enforced, the bulk load stores whole rows or none, and reads back the
// values it stored in their COPY text.
#include <gtest/gtest.h>

#include <filesystem>

#include "sql/families/bulk_load_forms.h"
#include "sql/sql_connection.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

class SqliteConnection : public ::testing::Test {
 protected:
  void Open(const std::string& file) {
    FConnection.Disconnect();
    FConnection.SetProtocol("sqlite");
    FConnection.SetDatabase(file);
  }

  std::vector<std::string> ReadBack(const std::string& statement) {
    std::vector<std::string> rows;
    FConnection.ReadCopy(statement, [&rows](std::string_view row) {
      rows.emplace_back(row);
      return true;
    });
    return rows;
  }

  test::TTempFolder FFolder;
  TSqlConnection FConnection;
};

TEST_F(SqliteConnection, AMissingFileIsCreatedAndAnExistingOneKeepsItsTables) {
  const std::string file = FFolder.File("dati.sqlite");
  Open(file);
  FConnection.Connect();
  EXPECT_TRUE(std::filesystem::exists(file));
  FConnection.Execute("create table altro (x integer)");
  FConnection.Execute("insert into altro values (7)");
  Open(file);
  EXPECT_TRUE(FConnection.TableExists("altro"));
  EXPECT_TRUE(FConnection.TableExists("\"ALTRO\""));
  EXPECT_FALSE(FConnection.TableExists("manca"));
  EXPECT_EQ(FConnection.SelectValue("select x from altro"), "7");
}

TEST_F(SqliteConnection, FilesThatCannotBeDatabasesAreRefusedNamingTheProblem) {
  const std::string notDatabase =
      FFolder.Write("testo.sqlite", "questo non è un database, affatto");
  const struct {
    std::string File;
    std::string Message;
  } cases[] = {
      {FFolder.File("manca/dati.sqlite"),
       "unable to open database file: " + FFolder.File("manca/dati.sqlite")},
      {notDatabase, "file is not a database"},
      {"", "No database file is given for SQLite"},
  };
  for (const auto& c : cases) {
    Open(c.File);
    try {
      FConnection.Connect();
      ADD_FAILURE() << c.File;
    } catch (const ESqlError& error) {
      EXPECT_EQ(error.Message(), c.Message);
    }
    EXPECT_FALSE(FConnection.Connected());
  }
}

TEST_F(SqliteConnection, ForeignKeysAreEnforced) {
  Open(FFolder.File("chiavi.sqlite"));
  FConnection.Execute("create table padre (id integer primary key)");
  FConnection.Execute("create table figlio (padre integer references padre (id))");
  FConnection.Execute("insert into padre values (1)");
  FConnection.Execute("insert into figlio values (1)");
  EXPECT_THROW(FConnection.Execute("insert into figlio values (2)"), ESqlError);
}

TEST_F(SqliteConnection, TheBulkLoadStoresWholeRowsAndReadsThemBack) {
  Open(FFolder.File("carico.sqlite"));
  const TBulkLoadForms& load = *FConnection.Family()->BulkLoad();
  FConnection.Execute(
      "create table t (idkey integer primary key, nome text, foto blob, attivo boolean, "
      "peso real)");
  const std::vector<TLoadColumn> columns = {
      {"nome"}, {"foto", true, false}, {"attivo", false, true}, {"peso"}};
  const std::string statement = load.LoadStatement("t", columns, false);
  {
    const auto copy = FConnection.BeginCopy(statement);
    copy->AddRows("a\\tb\\\\c\t\\\\x00ff\ttrue\t0.1\n\\N\t\\N\tfalse\t1e21\n");
    copy->AddField("ultimo");
    copy->AddNull();
    copy->AddNull();
    copy->AddField("-2.5");
    copy->EndRow();
    EXPECT_EQ(copy->Finish(), 3u);
  }
  EXPECT_EQ(ReadBack("select nome, foto, attivo, peso from t order by idkey"),
            (std::vector<std::string>{"a\\tb\\\\c\t\\\\x00ff\t1\t0.1", "\\N\t\\N\t0\t1e+21",
                                      "ultimo\t\\N\t\\N\t-2.5"}));
  // Abandoned before it finished: nothing of it stays.
  {
    const auto copy = FConnection.BeginCopy(statement);
    copy->AddRows("perso\t\\N\t\\N\t\\N\n");
  }
  EXPECT_EQ(FConnection.SelectValue("select count(*) from t"), "3");
  // A row of the wrong width is refused, and the load with it.
  try {
    const auto copy = FConnection.BeginCopy(statement);
    copy->AddRows("uno\t\\N\n");
    ADD_FAILURE() << "a short row went through";
  } catch (const ESqlError& error) {
    EXPECT_EQ(error.Message(), "The row has 2 values for 4 columns");
  }
  EXPECT_EQ(FConnection.SelectValue("select count(*) from t"), "3");
}

}  // namespace
}  // namespace varkelo
