// The registry of server families: which family each server kind name picks,
// exactly and case-sensitively, and every family's own kind names.
#include "sql/families/family_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varkelo {
namespace {

TEST(FamilyRegistry, KindNamesAreExactAndCaseSensitive) {
  const struct {
    std::string Name;
    std::string_view Family;
  } cases[] = {
      {"postgresql", "PostgreSQL"},
      {"postgresql-7", "PostgreSQL"},
      {"postgresql-8", "PostgreSQL"},
      {"mssql", "SQL Server"},
      {"", ""},
      {"PostgreSQL", ""},
      {"postgresql ", ""},
      {"postgres", ""},
      {"postgresql-9", ""},
      {"MSSQL", ""},
      {"mariadb", "MariaDB"},
      {"mysql", "MariaDB"},
      {"MySQL", ""},
      {"sqlite", "SQLite"},
      {"sqlite3", ""},
  };
  for (const auto& c : cases) {
    const TServerFamily* family = ServerFamilyOf(c.Name);
    EXPECT_EQ(family != nullptr ? family->Name() : "", c.Family) << c.Name;
  }
  EXPECT_EQ(ServerKindNames(),
            (std::vector<std::string_view>{"mariadb", "mssql", "mysql", "postgresql",
                                           "postgresql-7", "postgresql-8", "sqlite"}));
  EXPECT_EQ(UnknownServerKindMessage("x"),
            "Tipo di server sconosciuto: \"x\" (ammessi: mariadb, mssql, mysql, postgresql, "
            "postgresql-7, postgresql-8, sqlite).");
}

TEST(FamilyRegistry, EveryKindNamePicksItsOwnFamily) {
  for (const TServerFamily* family : ServerFamilies()) {
    ASSERT_FALSE(family->KindNames().empty()) << family->Name();
    for (const std::string_view name : family->KindNames())
      EXPECT_EQ(ServerFamilyOf(name), family) << name;
  }
}

TEST(FamilyRegistry, NamesTheFamiliesThatCanDoSomething) {
  EXPECT_EQ(FamilyNamesWhere([](const TServerFamily&) { return true; }),
            "PostgreSQL, SQL Server, MariaDB, SQLite");
  EXPECT_EQ(FamilyNamesWhere([](const TServerFamily& f) { return f.BulkLoad() != nullptr; }),
            "PostgreSQL, MariaDB, SQLite");
  EXPECT_EQ(FamilyNamesWhere([](const TServerFamily&) { return false; }), "");
}

}  // namespace
}  // namespace varkelo
