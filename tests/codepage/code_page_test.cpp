#include "codepage/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "codepage/code_page_name.h"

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
      {868, 1252, "caf\x82", "caf\x82"},            // no converter: unchanged
      {kUtf8CodePage, 1252, "caf\xC3\xA9", "caf\xE9"},
      {1252, kUtf8CodePage, "caf\xE9", "caf\xC3\xA9"},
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

  // A code page without a converter keeps the bytes, as the text form does.
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(TranslateString(1252, 999, "a\xE9", out, 2), 2);
  EXPECT_EQ(std::string(out, 3), "a\xE9x");
}

TEST(CodePage, ConverterToUtf8AndBack) {
  TCodePageConverter cp850(850);
  EXPECT_EQ(cp850.ToUtf8("caf\x82 \xE2"), "caf\xC3\xA9 \xC3\x94");
  EXPECT_EQ(cp850.FromUtf8("caf\xC3\xA9"), "caf\x82");
  EXPECT_EQ(cp850.FromUtf8("\xE2\x82\xAC"), "?");
  TCodePageConverter cp932(932);
  EXPECT_EQ(cp932.ToUtf8("A\x82\xA0"), "A\xE3\x81\x82");
}

// A code page without a converter converts nothing, in both modes: to UTF-8
// its bytes are taken as UTF-8 already (substituted where they are not);
// stopping passes ASCII alone, the one form every code page shares.
TEST(CodePage, ACodePageWithoutAConverterConvertsNothing) {
  EXPECT_TRUE(CodePageAvailable(kUtf8CodePage));
  EXPECT_TRUE(CodePageAvailable(895));
  for (const int codePage : {868, 12345, 0}) {
    SCOPED_TRACE(codePage);
    EXPECT_FALSE(CodePageAvailable(codePage));
    TCodePageConverter substituting(codePage);
    TCodePageConverter stopping(codePage, umStop);
    EXPECT_EQ(substituting.ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(substituting.ToUtf8("caf\xE9"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(substituting.FromUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    std::string out;
    EXPECT_TRUE(stopping.AppendUtf8("plain", out));
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(stopping.AppendUtf8("caf\xC3\xA9", out));
    EXPECT_EQ(stopping.FromUtf8Exact("plain"), "plain");
    EXPECT_EQ(stopping.FromUtf8Exact("caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(Utf8ToCodePageExact(codePage, "plain"), "plain");
    EXPECT_EQ(Utf8ToCodePageExact(codePage, "caf\xC3\xA9"), std::nullopt);
  }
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

TEST(CodePage, NamesOfCodePageFiles) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"UTF-8", 65001},          {"utf8\r\n", 65001},
      {"CP1251", 1251},          {"1252", 1252},
      {"ANSI 1251", 1251},       {" windows-1250 ", 1250},
      {"88591", 28591},          {"8859-2", 28592},
      {"ISO-8859-15", 28605},    {"ISO88595", 28595},
      {"OEM 866", 866},          {"", std::nullopt},
      {"Klingon", std::nullopt}, {"CP", std::nullopt},
      {"8859-99", std::nullopt},
  };
  for (const auto& [name, codePage] : cases) EXPECT_EQ(CodePageFromName(name), codePage) << name;
  for (const int part : {28591, 28592, 28595, 28605}) EXPECT_TRUE(CodePageAvailable(part)) << part;
}

}  // namespace
}  // namespace varkelo
