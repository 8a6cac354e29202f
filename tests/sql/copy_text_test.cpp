// COPY text: values escaped and read back exactly, rows split into their
// values, the plain-text test, bytea's hex form.
#include "sql/core/copy_text.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(CopyText, EscapesAndSplitsBackExactly) {
  const std::vector<std::optional<std::string>> values = {
      "",
      std::nullopt,
      "\\N",
      "plain text of some length",
      "back\\slash\\",
      "\t\n\r\\",
      "eight by\tte boundaries\\ on both sides\x01\x1f",
      "perché così — 日本語",
  };
  std::string row;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) row += '\t';
    if (values[i])
      ASSERT_TRUE(AppendCopyField(row, *values[i]));
    else
      row += kCopyNull;
  }
  EXPECT_EQ(row.find('\n'), std::string::npos);
  std::vector<std::optional<std::string>> read;
  ASSERT_TRUE(SplitCopyRow(row, read));
  EXPECT_EQ(read, values);

  std::string refused = "kept";
  EXPECT_FALSE(AppendCopyField(refused, std::string("a long value with a zero\0 byte", 30)));
  EXPECT_EQ(refused, "kept");
  for (const std::string_view broken : {"a\\", "a\\x", "\\0"})
    EXPECT_FALSE(SplitCopyRow(broken, read)) << broken;
  // The server's own escapes of control characters read back too.
  ASSERT_TRUE(SplitCopyRow("\\b\\f\\v", read));
  EXPECT_EQ(read, (std::vector<std::optional<std::string>>{"\b\f\v"}));
}

TEST(CopyText, PlainTextIsPrintableAsciiWithoutBackslash) {
  const struct {
    std::string Bytes;
    bool Plain;
  } cases[] = {
      {"", true},
      {"Rossi & C. s.r.l. n. 12", true},
      {"exactly8", true},
      {"longer than eight~", true},
      {"longer than eight\x7f", false},
      {"caff\xe8 longer than eight", false},
      {"back\\slash in a long text", false},
      {"tab\tin a long text", false},
      {"x\x80", false},
      // Short texts are tested byte by byte.
      {"short~", true},
      {"del\x7f", false},
      {"a\\b", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainCopyText(c.Bytes), c.Plain) << c.Bytes;
}

TEST(CopyText, ByteaAsEscapedHex) {
  std::string field = "<";
  AppendCopyHexBytes(field, std::string("\x00\xff\x1a\\", 4));
  EXPECT_EQ(field, "<\\\\x00ff1a5c");
  std::vector<std::optional<std::string>> read;
  ASSERT_TRUE(SplitCopyRow(field.substr(1), read));
  EXPECT_EQ(read[0], "\\x00ff1a5c");
}

}  // namespace
}  // namespace varkelo
