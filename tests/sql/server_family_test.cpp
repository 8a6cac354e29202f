// The server family table: which family each server kind name picks, the
// destination script's frame in each family, with the primary key declared
// with the table or left for after a bulk load, and the canonical text of a
// column by the type a script declares.
#include "sql/server_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varkelo {
namespace {

TEST(ServerFamily, KindNamesAreExactAndCaseSensitive) {
  const struct {
    std::string Name;
    std::optional<TSqlDialect> Dialect;
  } cases[] = {
      {"postgresql", sdPostgreSql},
      {"postgresql-7", sdPostgreSql},
      {"postgresql-8", sdPostgreSql},
      {"mssql", sdMsSql},
      {"", std::nullopt},
      {"PostgreSQL", std::nullopt},
      {"postgresql ", std::nullopt},
      {"postgres", std::nullopt},
      {"postgresql-9", std::nullopt},
      {"MSSQL", std::nullopt},
      {"mysql", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServerFamilyOf(c.Name), c.Dialect ? &ServerFamily(*c.Dialect) : nullptr) << c.Name;
  }
  EXPECT_EQ(ServerKindNames(),
            (std::vector<std::string_view>{"mssql", "postgresql", "postgresql-7", "postgresql-8"}));
  EXPECT_EQ(UnknownServerKindMessage("x"),
            "Tipo di server sconosciuto: \"x\" (ammessi: mssql, postgresql, postgresql-7, "
            "postgresql-8).");
}

TEST(ServerFamily, CreateTableScriptWithTheKeyNowOrAfterTheLoad) {
  using TLines = std::vector<std::string>;
  const TLines columns = {"A int", "B text"};
  const struct {
    TSqlDialect Dialect;
    TPrimaryKeyTiming Timing;
    TLines Columns;
    TLines Expected;
  } cases[] = {
      {sdPostgreSql,
       pkWithTable,
       columns,
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,", "A int,", "B text", ")"}},
      {sdPostgreSql,
       pkWithTable,
       {},
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key", ")"}},
      {sdPostgreSql,
       pkAfterLoad,
       columns,
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial,", "A int,", "B text", ")"}},
      {sdMsSql,
       pkWithTable,
       columns,
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "A int,", "B text,",
        "PRIMARY KEY (idkey)", ")"}},
      {sdMsSql,
       pkWithTable,
       {},
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "PRIMARY KEY (idkey)", ")"}},
      {sdMsSql,
       pkAfterLoad,
       columns,
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "A int,", "B text", ")"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CreateTableScript(ServerFamily(c.Dialect), "T", c.Columns, c.Timing), c.Expected)
        << c.Dialect << " " << c.Timing << " " << c.Columns.size();
}

TEST(ServerFamily, ColumnTextsFollowTheDeclaredType) {
  const struct {
    const char* Declared;
    std::optional<std::string> Text;
  } cases[] = {
      {"varchar(20)", "c"},
      {"text", "c"},
      {"integer", "c"},
      {"numeric(10,2)", "c"},
      {"numeric(20)", "c"},
      {"numeric(19,4)", "c"},
      {"date", "c"},
      {"varchar", std::nullopt},
      {"varchar()", std::nullopt},
      {"numeric(1;2)", std::nullopt},
      {"numeric(10,2) ", std::nullopt},
      {"serial", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<TColumnReading> reading =
        ColumnReading(ServerFamily(sdPostgreSql), c.Declared, "c");
    EXPECT_EQ(reading ? std::optional(reading->Expression) : std::nullopt, c.Text) << c.Declared;
  }
  // Booleans come back as t and f.
  const std::optional<TColumnReading> boolean =
      ColumnReading(ServerFamily(sdPostgreSql), "boolean", "c");
  ASSERT_TRUE(boolean);
  ASSERT_EQ(boolean->Spellings.size(), 2u);
  EXPECT_EQ(boolean->Spellings[0].Sent, "true");
  EXPECT_EQ(boolean->Spellings[0].Read, "t");
  // SQL Server takes no migration.
  EXPECT_FALSE(ColumnReading(ServerFamily(sdMsSql), "int", "c"));
}

}  // namespace
}  // namespace varkelo
