#include "codepage/language_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace varkelo {
namespace {

TEST(LanguageDriver, IdsDeclareTheirCodePages) {
  struct Case {
    std::uint8_t id;
    int codePage;
  };
  const Case cases[] = {{0x00, 0},    {0x01, 437},  {0x03, 1252}, {0x26, 866},   {0x57, 1252},
                        {0x64, 852},  {0x7D, 1255}, {0x8E, 868},  {0x98, 10006}, {0xC9, 1251},
                        {0xCB, 1253}, {0x05, 0},    {0xFF, 0},    {0x1E, 0}};
  for (const Case& c : cases) EXPECT_EQ(LangIdToCodePage(c.id), c.codePage) << int(c.id);
  EXPECT_EQ(LanguageDriverInfo(0x22).CollationName, "db852hdc");
  EXPECT_TRUE(LanguageDriverInfo(0x00).NoName);
  EXPECT_TRUE(LanguageDriverInfo(0x8E).FixedBgdbName);
}

TEST(LanguageDriver, DBase7NamesGiveCodePageAndId) {
  struct Case {
    std::string name;
    int codePage;
    std::uint8_t id;
  };
  const Case cases[] = {
      {"DBWINUS0", 1252, 0x57}, {"DB437US0", 437, 0x1B}, {"DB850DE0", 850, 0x10},
      {"DBWINWE0", 1252, 0x58}, {"DB437DE0", 437, 0x0F}, {"DB852CZ0", 852, 0x1F},
      {"FOXDEWIN", 1252, 0x03}, {"FOXDE437", 437, 0x01}, {"FOXNO850", 850, 0x02},
      {"DB1250CZ", 1250, 0x00}, {"dbHebrew", 0, 0x00},   {"db866ru0", 0, 0x00},
      {"DBHEBREW", 1255, 0x00}, {"XYZ", 0, 0x00},        {"", 0, 0x00},
      {"DBxyzUS0", 0, 0x57},  // no number: any code page, the highest ID with suffix US0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageFromLangName(c.name), c.codePage) << c.name;
    EXPECT_EQ(GetLangId_From_LangName(c.name), c.id) << c.name;
  }
  // The header field is 32 bytes padded with zeros.
  EXPECT_EQ(GetLangId_From_LangName(std::string("DBWINUS0") + std::string(24, '\0')), 0x57);
  EXPECT_EQ(CodePageFromLangName(std::string("DB866RU0") + std::string(24, '\0')), 866);
}

TEST(LanguageDriver, NewTablesGetIdAndName) {
  struct Case {
    int codePage;
    std::int32_t locale;
    bool foxPro;
    std::uint8_t id;
    std::string name;
  };
  const Case cases[] = {
      {1252, 0x0409, false, 0x37, "DB850US0"},  // 0x57 has no locale: any code page
      {850, 0x0410, false, 0x12, "DB850IT1"},  {437, 0x0410, false, 0x11, "DB437IT0"},
      {1252, 0x0407, false, 0x10, "DB850DE0"},  // no 1252 German in range: any code page
      {866, 0x10419, false, 0x26, "DB866RU0"},  // only the low 16 bits of the locale
      {1252, 0x0410, true, 0x03, "FOXUK0WIN"}, {1251, 0, true, 0xC9, "FOXRU01251"},
      {99, 0x7777, false, 0x03, "DBWINUK0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConstructLangId(c.codePage, c.locale, c.foxPro), c.id) << c.codePage;
    EXPECT_EQ(ConstructLangName(c.codePage, c.locale, c.foxPro), c.name) << c.codePage;
  }
}

TEST(LanguageDriver, FoxProTableMapsCodePagesAlone) {
  EXPECT_EQ(FindLangId(1252, "XX", true), 0x03);
  EXPECT_EQ(FindLangId(10029, "", true), 0x97);
  EXPECT_EQ(FindLangId(12345, "", true), 0x03);
}

}  // namespace
}  // namespace varkelo
