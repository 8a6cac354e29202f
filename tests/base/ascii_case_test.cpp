// ASCII letter case: only a..z and A..Z fold; bytes of other code pages, and
// UTF-8, are never touched.
#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace varkelo {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  const struct {
    std::string Text;
    std::string Upper;
    std::string Lower;
  } cases[] = {
      {"name_1", "NAME_1", "name_1"},
      {"Caff\xE8", "CAFF\xE8", "caff\xE8"},  // 1252 è stays
      {"\xE0\xE8\xF7\xFF\x9A\xD0\xBE", "\xE0\xE8\xF7\xFF\x9A\xD0\xBE",
       "\xE0\xE8\xF7\xFF\x9A\xD0\xBE"},
      {"cITT\xC3\xA0", "CITT\xC3\xA0", "citt\xC3\xA0"},  // UTF-8 à stays
      {"@[`{", "@[`{", "@[`{"},                          // neighbours of the letters
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiUpperCase(c.Text), c.Upper) << c.Text;
    EXPECT_EQ(AsciiLowerCase(c.Text), c.Lower) << c.Text;
    EXPECT_TRUE(EqualIgnoringAsciiCase(c.Text, c.Upper)) << c.Text;
    EXPECT_TRUE(EqualIgnoringAsciiCase(c.Lower, c.Upper)) << c.Text;
  }
}

TEST(AsciiCase, EqualityIgnoresOnlyAsciiCase) {
  const struct {
    std::string A;
    std::string B;
    bool Equal;
  } cases[] = {
      {"Codice", "CODICE", true}, {"codice", "codic", false},
      {"\xE8", "\xC8", false},  // è and È in 1252: another rule
      {"a_1", "A_1", true},       {"@", "`", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualIgnoringAsciiCase(c.A, c.B), c.Equal) << c.A;
}

}  // namespace
}  // namespace varkelo
