#include "codepage/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exceptions.h"

namespace varkelo {
namespace {

TEST(CodePage, TranslatesBetweenCodePages) {
  struct Case {
    int from;
    int to;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {850, 1252, "\x82", "\xE9"},                  // é
      {1252, 850, "caf\xE9", "caf\x82"},            // and back
      {866, 1251, "\x8F\xE0\xA8", "\xCF\xF0\xE8"},  // При
      {1252, 437, "\x80", "?"},                     // no euro sign in 437
      {1252, 1252, "\x80\x81", "\x80\x81"},         // equal code pages copy
      {1252, 932, "A\xE9", "A?"},                   // into a multi-byte code page
      {932, 1252, "\x82\xA0", "?"},                 // hiragana a has no place in 1252
      {1252, 999, "abc", "abc"},                    // no converter: unchanged
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateString(c.from, c.to, c.source), c.expected) << c.from << "->" << c.to;
}

TEST(CodePage, BufferFormConvertsInPlaceAndHasNoLengthLimit) {
  std::string text(5000, '\x82');
  text += "end";
  const int written = TranslateString(850, 1252, text.data(), text.data(), -1);
  EXPECT_EQ(written, 5003);
  EXPECT_EQ(text, std::string(5000, '\xE9') + "end");

  char same[] = "abc";
  EXPECT_EQ(TranslateString(1252, 1252, same, same, 3), 3);
  EXPECT_STREQ(same, "abc");

  // Never more than the length: a double-byte result is cut.
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(TranslateString(1252, 999, "ab", out, 2), 0);  // no converter: untouched
  EXPECT_EQ(out[0], 'x');
}

TEST(CodePage, ConverterToUtf8AndBack) {
  TCodePageConverter cp850(850);
  EXPECT_EQ(cp850.ToUtf8("caf\x82 \xE2"), "caf\xC3\xA9 \xC3\x94");
  EXPECT_EQ(cp850.FromUtf8("caf\xC3\xA9"), "caf\x82");
  EXPECT_EQ(cp850.FromUtf8("\xE2\x82\xAC"), "?");
  TCodePageConverter cp932(932);
  EXPECT_EQ(cp932.ToUtf8("A\x82\xA0"), "A\xE3\x81\x82");
  EXPECT_THROW(TCodePageConverter(12345), EConvertError);
}

// The dBase code pages ICU lacks: code page 437 with national letters.
TEST(CodePage, OwnTablesForMazoviaAndKamenicky) {
  const struct {
    int CodePage;
    std::string Bytes;
    std::string Utf8;
  } cases[] = {
      {620, "\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7", "ąćęłńóśźż"},
      {620, "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1", "ĄĆĘŁŃÓŚŹŻ"},
      {620,
       "Zdzis\x92"
       "aw \x82 \xC4",
       "Zdzisław é ─"},  // 437's é and box drawing stay
      {895, "\x80\x87\x88\x9F\xA8\xA9\x96\x91", "Ččěťšřůž"},
      {895, "P\xA9\xA1li\xA8 \x91lu\x9Fou\x87k\x98", "Příliš žluťoučký"},
      {867, "\x9B\x92", "ŠŽ"},
  };
  for (const auto& c : cases) {
    TCodePageConverter converter(c.CodePage);
    EXPECT_EQ(converter.ToUtf8(c.Bytes), c.Utf8) << c.CodePage;
    EXPECT_EQ(converter.FromUtf8(c.Utf8), c.Bytes) << c.CodePage;
  }
  EXPECT_EQ(TranslateString(620, 1250, "\x92\x9C"), "\xB3\xA3");  // łŁ
  EXPECT_EQ(TranslateString(1250, 895, "\x9A\x8A"), "\xA8\x9B");  // šŠ
}

// Substitute for display, stop for what goes to a server; the UTF-8 code
// page only checks its text.
TEST(CodePage, UnmappableBytesAreSubstitutedOrStop) {
  const struct {
    int CodePage;
    std::string Bytes;
    bool Converts;
  } cases[] = {
      {1253, "a\xD2", false},
      {932, "\x83", false},
      {kUtf8CodePage, "caf\xE9", false},
      {kUtf8CodePage, "caf\xC3\xA9", true},
      {1252, "caf\xE9", true},
  };
  for (const auto& c : cases) {
    std::string stopped;
    EXPECT_EQ(TCodePageConverter(c.CodePage, umStop).AppendUtf8(c.Bytes, stopped), c.Converts)
        << c.CodePage;
    std::string substituted;
    EXPECT_TRUE(TCodePageConverter(c.CodePage).AppendUtf8(c.Bytes, substituted));
    EXPECT_TRUE(IsValidUtf8(substituted)) << c.CodePage;
    EXPECT_FALSE(substituted.empty()) << c.CodePage;
  }
}

}  // namespace
}  // namespace varkelo
