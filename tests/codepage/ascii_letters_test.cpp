#include "codepage/ascii_letters.h"

#include <gtest/gtest.h>

#include <string>

namespace varkelo {
namespace {

TEST(AsciiLetters, UpperCasingTouchesOnlyTheAsciiLettersOfTheCodePage) {
  struct Case {
    int codePage;
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      // Big5 畜主 and 電話: trail bytes 0x62, 0x71 stay; the ASCII letters do not.
      {950, "a\xAF\x62\xA5\x44z", "A\xAF\x62\xA5\x44Z"},
      {950, "\xB9\x71\xB8\xDC", "\xB9\x71\xB8\xDC"},
      // Shift-JIS ソ (0x83 0x5C) and GBK 丂 (0x81 0x40) among letters.
      {932, "x\x83\x5Cy", "X\x83\x5CY"},
      {936, "\x81\x40q", "\x81\x40Q"},
      // Single-byte code pages and UTF-8: the ASCII letters, bytes above 0x7F kept.
      {1252, "d\xE9j\xE0", "D\xE9J\xE0"},
      {65001, "\xC5\xBElu", "\xC5\xBELU"},
      // A lead byte cut off at the end does not reach past the text.
      {950, "ab\xAF", "AB\xAF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpperCaseAsciiLetters(c.codePage, c.text), c.upper) << c.codePage << " " << c.text;
}

}  // namespace
}  // namespace varkelo
