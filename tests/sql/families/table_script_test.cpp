// The destination script's frame in each family, with the primary key
// declared with the table or left for after a bulk load.
#include "sql/families/table_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/families/family_registry.h"

namespace varkelo {
namespace {

TEST(TableScript, CreateTableScriptWithTheKeyNowOrAfterTheLoad) {
  using TLines = std::vector<std::string>;
  const TLines columns = {"A int", "B text"};
  const struct {
    std::string_view Kind;
    TPrimaryKeyTiming Timing;
    TLines Columns;
    TLines Expected;
  } cases[] = {
      {"postgresql",
       pkWithTable,
       columns,
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,", "A int,", "B text", ")"}},
      {"postgresql",
       pkWithTable,
       {},
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key", ")"}},
      {"postgresql",
       pkAfterLoad,
       columns,
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial,", "A int,", "B text", ")"}},
      {"mssql",
       pkWithTable,
       columns,
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "A int,", "B text,",
        "PRIMARY KEY (idkey)", ")"}},
      {"mssql",
       pkWithTable,
       {},
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "PRIMARY KEY (idkey)", ")"}},
      {"mssql",
       pkAfterLoad,
       columns,
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "A int,", "B text", ")"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CreateTableScript(*ServerFamilyOf(c.Kind), "T", c.Columns, c.Timing), c.Expected)
        << c.Kind << " " << c.Timing << " " << c.Columns.size();
}

}  // namespace
}  // namespace varkelo
