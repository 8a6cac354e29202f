// Container default values and the server defaults they become, per column
// kind and typing; everything else stays unmapped.
#include "transfer/migration/default_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sql/families/family_registry.h"

namespace varkelo {
namespace {

struct TDefaultCase {
  std::string Expression;
  TFieldType Kind;
  TColumnTyping Typing;
  std::optional<std::string> Value;
};

TEST(DefaultValues, LiteralsOfTheColumnsKindAndTheMomentOfTheInsertMap) {
  const TDefaultCase cases[] = {
      {"\"anonymous\"", ftString, ctTyped, "'anonymous'"},
      {" 'O''Brien' ", ftString, ctTyped, std::nullopt},
      {"[it's]", ftMemo, ctPlain, "'it''s'"},
      {"\"caf\xE9\"", ftString, ctTyped, "'caf\xC3\xA9'"},
      {"1", ftInteger, ctTyped, "'1'"},
      {"-12", ftSmallint, ctTyped, "'-12'"},
      {"1.5", ftInteger, ctTyped, std::nullopt},
      {"1.5", ftFloat, ctTyped, "'1.5'"},
      {".5", ftBCD, ctTyped, "'.5'"},
      {"1e3", ftFloat, ctTyped, std::nullopt},
      {"1", ftInteger, ctPlain, std::nullopt},
      {".T.", ftBoolean, ctTyped, "'true'"},
      {".n.", ftBoolean, ctTyped, "'false'"},
      {".T.", ftString, ctTyped, std::nullopt},
      {"{^2024-03-05}", ftDate, ctTyped, "'2024-03-05'"},
      {"{^2024/03/05 13:45}", ftDateTime, ctTyped, "'2024-03-05 13:45:00'"},
      {"{^2024-03-05 13:45}", ftDate, ctTyped, std::nullopt},
      {"{^2024-3-5}", ftDate, ctTyped, std::nullopt},
      {"DATE()", ftDate, ctTyped, "now()"},
      {"datetime()", ftDateTime, ctTyped, "now()"},
      {"DATE()", ftDateTime, ctTyped, std::nullopt},
      {"DATE()", ftDate, ctPlain, std::nullopt},
      {"SYS(2015)", ftString, ctTyped, std::nullopt},
      {"\"a\" + \"b\"", ftString, ctTyped, std::nullopt},
      {"", ftString, ctTyped, std::nullopt},
  };
  const TServerFamily& family = *ServerFamilyOf("postgresql");
  for (const TDefaultCase& c : cases)
    EXPECT_EQ(ServerDefault(c.Expression, c.Kind, c.Typing, family, 1252), c.Value) << c.Expression;
}

TEST(DefaultValues, AFamilyWithoutMigrationsMapsNothing) {
  EXPECT_EQ(ServerDefault("1", ftInteger, ctTyped, *ServerFamilyOf("mssql"), 1252), std::nullopt);
}

}  // namespace
}  // namespace varkelo
