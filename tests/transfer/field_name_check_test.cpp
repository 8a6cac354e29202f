// Which field names may go into the statements.
#include "transfer/field_name_check.h"

#include <gtest/gtest.h>

#include "transfer/transfer_error.h"

namespace varkelo {
namespace {

// A leading digit is accepted ("1A"), while the empty name, spaces, punctuation and the non-ASCII
// byte in "CITT\xC0" are refused.
TEST(FieldNameCheck, LettersDigitsAndUnderscoresOnly) {
  const struct {
    std::string Name;
    bool Valid;
  } cases[] = {
      {"NOME", true},      {"cod_art2", true}, {"_", true},    {"1A", true},
      {"", false},         {"A B", false},     {"A-B", false}, {"A;drop", false},
      {"CITT\xC0", false}, {"A\"", false},     {"a.b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFieldName(c.Name), c.Valid) << c.Name;
}

// "A B" is also refused, but the search stops at the first refused name in field order,
// "CITT\xC0".
TEST(FieldNameCheck, TheErrorNamesTheFirstRefusedField) {
  const std::vector<TSourceField> fields = {
      {"OK", ftString, 10}, {"CITT\xC0", ftString, 10}, {"A B", ftInteger, 0}};
  EXPECT_EQ(FindInvalidFieldName(fields), "CITT\xC0");
  try {
    CheckFieldNames(fields);
    ADD_FAILURE() << "no error";
  } catch (const ETransferError& error) {
    // The message shows the byte 0xC0 as the four characters \xC0 inside quotes, not as the raw
    // byte.
    EXPECT_NE(error.Message().find("\"CITT\\xC0\""), std::string::npos) << error.Message();
  }
  EXPECT_NO_THROW(CheckFieldNames({{"OK", ftString, 10}}));
  // An empty field list has nothing to refuse.
  EXPECT_NO_THROW(CheckFieldNames({}));
}

}  // namespace
}  // namespace varkelo
