// The canonical text of a column by the type a script declares, in the
// families that take a migration.
#include "sql/families/migration_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sql/families/family_registry.h"

namespace varkelo {
namespace {

TEST(MigrationForms, ColumnTextsFollowTheDeclaredType) {
  const TServerFamily& postgreSql = *ServerFamilyOf("postgresql");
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
    const std::optional<TColumnReading> reading = ColumnReading(postgreSql, c.Declared, "c");
    EXPECT_EQ(reading ? std::optional(reading->Expression) : std::nullopt, c.Text) << c.Declared;
  }
  // Booleans come back as t and f.
  const std::optional<TColumnReading> boolean = ColumnReading(postgreSql, "boolean", "c");
  ASSERT_TRUE(boolean);
  ASSERT_EQ(boolean->Spellings.size(), 2u);
  EXPECT_EQ(boolean->Spellings[0].Sent, "true");
  EXPECT_EQ(boolean->Spellings[0].Read, "t");
  // SQL Server takes no migration.
  EXPECT_FALSE(ColumnReading(*ServerFamilyOf("mssql"), "int", "c"));
}

}  // namespace
}  // namespace varkelo
