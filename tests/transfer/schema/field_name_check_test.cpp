// Which field names may go into the statements: with names quoted where the
// server needs it, only what no server takes is refused.
#include "transfer/schema/field_name_check.h"

#include <gtest/gtest.h>

#include "transfer/values/transfer_error.h"

namespace varkelo {
namespace {

TEST(FieldNameCheck, OnlyWhatNoServerTakesIsRefused) {
  const struct {
    std::string Name;
    bool Valid;
  } cases[] = {
      {"NOME", true},
      {"cod_art2", true},
      {"1A", true},
      {"LENGTH CM", true},     // dBase 7 allows blanks
      {"A;drop", true},        // quoted, it is only a name
      {"A\"", true},           // the quote doubled
      {"CITT\xC3\x80", true},  // national letters in UTF-8
      {std::string(63, 'X'), true},
      {"", false},
      {std::string("A\0B", 3), false},
      {"CITT\xC0", false},            // not converted to UTF-8
      {std::string(64, 'X'), false},  // PostgreSQL would cut it
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFieldName(c.Name), c.Valid) << c.Name;
}

TEST(FieldNameCheck, TheErrorNamesTheFirstRefusedField) {
  const std::vector<TSourceField> fields = {
      {"OK", ftString, 10}, {"CITT\xC0", ftString, 10}, {"", ftInteger, 0}};
  EXPECT_EQ(FindInvalidFieldName(fields), "CITT\xC0");
  try {
    CheckFieldNames(fields);
    ADD_FAILURE() << "no error";
  } catch (const ETransferError& error) {
    EXPECT_NE(error.Message().find("\"CITT\\xC0\""), std::string::npos) << error.Message();
  }
  EXPECT_NO_THROW(CheckFieldNames({{"OK", ftString, 10}, {"ORDER", ftInteger, 0}}));
  EXPECT_NO_THROW(CheckFieldNames({}));
}

}  // namespace
}  // namespace varkelo
