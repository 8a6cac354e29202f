#include "delimited/text_lines.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLines, SplitsAtEveryKindOfBreak) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\xEF\xBB\xBF"
       "descr,host\r\n",
       {"\xEF\xBB\xBF"
        "descr,host"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(TextLines, WritesCrLfAfterEveryLine) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines(SplitLines("x\ry\nz")), "x\r\ny\r\nz\r\n");
}

TEST(TextLines, TrimsCodesUpTo32) {
  EXPECT_EQ(TrimText(std::string("\0 \t a b\r\n", 9)), "a b");
  EXPECT_EQ(TrimText(" \t "), "");
  EXPECT_EQ(TrimText("\x7F"
                     "a"),
            "\x7F"
            "a");
}

}  // namespace
}  // namespace varkelo
