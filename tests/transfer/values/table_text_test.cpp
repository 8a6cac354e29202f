// Table text to UTF-8: converted where the code page has the character,
// refused where it has none, never substituted.
#include "transfer/values/table_text.h"

#include <gtest/gtest.h>

#include "transfer/values/transfer_error.h"

namespace varkelo {
namespace {

std::optional<std::string> Utf8(int codePage, std::string_view text) {
  TTableText converter(codePage);
  std::string out;
  if (!converter.AppendUtf8(text, out)) return std::nullopt;
  return out;
}

TEST(TableText, ConvertsOrRefuses) {
  const struct {
    int CodePage;
    std::string Text;
    std::optional<std::string> Expected;
  } cases[] = {
      {1252, "caf\xE9 C:\\dati", "caf\xC3\xA9 C:\\dati"},
      {1252, "\x80", "\xE2\x82\xAC"},  // euro sign
      {1253, "a\xD2", std::nullopt},   // no character in 1253
      {850, "\x82", "\xC3\xA9"},
      {437, "\x9B", "\xC2\xA2"},
      {1251, "\xC0", "\xD0\x90"},
      {932, "\x83\x41", "\xE3\x82\xA2"},  // katakana A
      {932, "\x83", std::nullopt},        // a lead byte alone
      // Shift-JIS text whose second byte is a backslash keeps it.
      {932, "\x95\x5C", "\xE8\xA1\xA8"},
      {kUtf8CodePage, "caf\xC3\xA9", "caf\xC3\xA9"},
      {kUtf8CodePage, "caf\xE9", std::nullopt},
      {1252, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.CodePage, c.Text), c.Expected) << c.CodePage;
}

TEST(TableText, UnknownCodePageIsRefusedAtOnce) {
  EXPECT_THROW(TTableText(12345), ETransferError);
  EXPECT_THROW(TTableText(0), ETransferError);
}

TEST(TableText, Utf8Validation) {
  const struct {
    std::string Text;
    bool Valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xC3", false},                // cut
      {"\xC0\xAF", false},            // overlong
      {"\xE0\x80\xAF", false},        // overlong
      {"\xED\xA0\x80", false},        // surrogate
      {"\xF4\x90\x80\x80", false},    // beyond U+10FFFF
      {"\x80", false},                // stray continuation
      {std::string("a\0b", 3), true}  // a zero byte is the value rule's matter
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.Text), c.Valid);
}

}  // namespace
}  // namespace varkelo
