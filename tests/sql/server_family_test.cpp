// The server family table: which family each server kind name picks, and the
// destination script's frame in each family, with the primary key declared
// with the table or left for after a bulk load.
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

}  // namespace
}  // namespace varkelo
