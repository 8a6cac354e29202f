/*
 * Tests the two-way conversion between one delimited text line and a fixed-width record image made
 * of space-padded slots. DelimitedStoreToBuf parses a line into the slots. DelimitedBufToStore
 * trims the slots and writes them back as a line, quoting where needed, and a round-trip test ties
 * the two together. ReadSchemaNames and WriteSchemaLine handle the first line, which names the
 * fields. Options are passed as {delimiter, multiLine}; empty braces mean a comma and no
 * multi-line values.
 */
#include "delimited/delimited_line.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

using Values = std::vector<std::string>;
// Three 4-byte slots give a 12-byte image, so any value longer than four bytes is cut: "abcdefg"
// reads as "abcd".
const std::vector<uint16_t> kSizes = {4, 4, 4};

// A record image: each value left-aligned in its slot and padded with spaces.
std::string Image(const Values& values, const std::vector<uint16_t>& sizes = kSizes) {
  // Missing values become all-space slots, and resize both pads and truncates. For example,
  // Image({"a"}) is "a" followed by eleven spaces.
  std::string image;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string slot = i < values.size() ? values[i] : "";
    slot.resize(sizes[i], ' ');
    image += slot;
  }
  return image;
}

struct ReadCase {
  std::string line;
  Values values;
  char delimiter = ',';
  bool multiLine = false;
};

TEST(DelimitedLine, StoreToBufReadsValuesIntoSlots) {
  // Leading blanks are skipped but trailing ones kept ("  a " gives "a "), and extra values are
  // dropped. Text after a closing quote is appended but ends the line, so "\"ab\"xy,c" gives only
  // "abxy". A NUL byte ends the line. With a tab or space delimiter, a run of delimiters counts as
  // one. The last two cases show that a CR after a closing quote is read differently when
  // multiLine is set.
  const ReadCase cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,b,c,", {"a", "b", "c"}},
      {"a", {"a"}},
      {"", {}},
      {"a,b,c,d", {"a", "b", "c"}},
      {"a,,c", {"a", "", "c"}},
      {"  a ,\tb", {"a ", "b"}},
      {"a\t,b", {"a\t", "b"}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\" a \",z", {" a ", "z"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"ab\"\"\",c", {"ab\"", "c"}},
      {"\"a\"\",b\",c", {"a\",b", "c"}},
      {"\"\",b", {"", "b"}},
      {"\"abc", {"abc"}},
      {"a,\"", {"a", ""}},
      {"\"ab\"xy,c", {"abxy"}},
      {"\"abcdefg\",x", {"abcd", "x"}},
      {"abcdefg,x", {"abcd", "x"}},
      {std::string("a\0b,c", 5), {"a"}},
      {"a\t\tc", {"a", "c"}, '\t'},
      {"a  c", {"a", "c"}, ' '},
      {"a;b,c;d", {"a", "b,c", "d"}, ';'},
      {"\"a\"\rb,c", {"a", "c"}},
      {"\"a\"\rb,c", {"a\rb,"}, ',', true},
  };
  for (const ReadCase& c : cases) {
    // The whole image is compared, so slots the line does not fill must stay spaces.
    EXPECT_EQ(DelimitedStoreToBuf(c.line, kSizes, {c.delimiter, c.multiLine}), Image(c.values))
        << c.line;
  }
}

TEST(DelimitedLine, BufToStoreWritesTrimmedValuesQuotedWhenNeeded) {
  struct Case {
    std::string image;
    std::string line;
    char delimiter = ',';
    bool multiLine = false;
  };
  // Trailing empty slots are not written, but leading ones are kept as empty values. Blanks at
  // both ends are trimmed. CR and LF are dropped unless multiLine is set, in which case the value
  // is quoted. A value holding the delimiter or a quote is quoted, with quotes doubled. A NUL byte
  // ends the image, so "cd" and "ef" are never written.
  const Case cases[] = {
      {Image({"a", "b", "c"}), "a,b,c"},
      {Image({"a"}), "a"},
      {Image({}), ""},
      {Image({"", "b"}), ",b"},
      {Image({"", "", "c"}), ",,c"},
      {Image({" a ", "\tb"}), "a,b"},
      {Image({"x,y"}), "\"x,y\""},
      {Image({"a\"b"}), "\"a\"\"b\""},
      {Image({"a b", "c"}), "a b,c"},
      {Image({"a\rb", "c\nd"}), "ab,cd"},
      {Image({"a\rb"}), "\"a\rb\"", ',', true},
      {Image({"a\tb", "c"}), "\"a\tb\"\tc", '\t'},
      {std::string("ab\0\0cd  ef  ", 12), "ab"},
      {std::string(12, '\0'), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelimitedBufToStore(c.image, kSizes, {c.delimiter, c.multiLine}), c.line) << c.line;
  }
}

// Every value the table writes reads back as it was (trimmed), however many
// quotes and delimiters it holds.
TEST(DelimitedLine, WrittenValuesReadBackWhole) {
  // Slots of 12 bytes hold every value below uncut, so the round trip can compare whole images.
  const std::vector<uint16_t> sizes = {12, 12, 12};
  const Values records[] = {
      {"ab\",cd", "x", "y"}, {"\"", "\"\"", ","},       {"x\"", "\"x", "\",\""},
      {"", "a,b", ""},       {"p\"\"\"", "\",", "end"}, {"a b", "c", "\"q\" r"},
  };
  for (const Values& values : records) {
    const std::string line = DelimitedBufToStore(Image(values, sizes), sizes, {});
    EXPECT_EQ(DelimitedStoreToBuf(line, sizes, {}), Image(values, sizes)) << line;
  }
}

TEST(DelimitedLine, ReadsNamesFromTheFirstLine) {
  struct Case {
    std::string line;
    Values names;
  };
  // Unlike record values, a doubled quote ends the name at the first quote ("a" from "a""b"), and
  // text after a closing quote is skipped. An unterminated quote keeps the quote character. A size
  // suffix such as "=40" and a byte-order mark stay part of the name. Only a trailing empty name
  // is dropped, and a blank line gives no names.
  const Case cases[] = {
      {"descr,host,port", {"descr", "host", "port"}},
      {"a,b,", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a  ,b", {"a  ", "b"}},
      {" \"x y\" junk,b", {"x y", "b"}},
      {"\"a\"\"b\",c", {"a", "c"}},
      {"\"abc", {"\"abc"}},
      {"descr=40,host", {"descr=40", "host"}},
      {"\xEF\xBB\xBF"
       "descr,host",
       {"\xEF\xBB\xBF"
        "descr",
        "host"}},
      {"", {}},
      {"  ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSchemaNames(c.line, ','), c.names) << c.line;
}

TEST(DelimitedLine, WritesTheSchemaLine) {
  struct Case {
    Values entries;
    std::string line;
  };
  // An entry holding a space, a quote or the delimiter is quoted. A lone empty entry is written as
  // "" so the line is not blank, while a trailing empty entry only leaves a trailing comma.
  const Case cases[] = {
      {{"a", "b"}, "a,b"},
      {{"descr=40", "host"}, "descr=40,host"},
      {{"x y", "q\"", "c,d"}, "\"x y\",\"q\"\"\",\"c,d\""},
      {{""}, "\"\""},
      {{"a", ""}, "a,"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteSchemaLine(c.entries, ','), c.line) << c.line;
}

}  // namespace
}  // namespace varkelo
