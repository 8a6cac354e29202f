// JSON strings: plain runs as they are, escapes for quotes, backslashes and
// controls, valid UTF-8 kept, a stray byte read as Latin-1.
#include "transfer/export/json_text.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(JsonText, EscapesWhatJsonNeedsAndKeepsTheRest) {
  const struct {
    std::string Bytes;
    std::string Json;
  } cases[] = {
      {"", "\"\""},
      {"plain text, long enough to span words", "\"plain text, long enough to span words\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"tab\tline\nreturn\r", "\"tab\\tline\\nreturn\\r\""},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "\"nul\\u0000bell\\u0007del\\u007f\""},
      {"caff\xC3\xA8 \xE6\x97\xA5", "\"caff\xC3\xA8 \xE6\x97\xA5\""},
      {"caff\xE8!", "\"caff\xC3\xA8!\""},
      {"\xC3", "\"\xC3\x83\""},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    AppendJsonString(out, c.Bytes);
    EXPECT_EQ(out, "<" + c.Json) << c.Bytes;
  }
}

}  // namespace
}  // namespace varkelo
