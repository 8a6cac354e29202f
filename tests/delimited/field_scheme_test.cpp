#include "delimited/field_scheme.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/exceptions.h"

namespace varkelo {
namespace {

using Strings = std::vector<std::string>;

struct Outcome {
  std::string fields;  // "name:size ..." in order
  int64_t recordSize;
  bool firstLineAsSchema;
  Strings schema;
  std::optional<std::string> schemaLine;
};

Outcome Derive(const Strings& lines, Strings schema, bool firstLineAsSchema) {
  TStoreSummary store;
  if (!lines.empty()) store.FirstLine = lines.front();
  for (const std::string& line : lines)
    store.LongestLine = std::max(store.LongestLine, line.size());
  const TSchemeDerivation derived = DeriveDelimitedScheme(store, schema, firstLineAsSchema, ',');
  Outcome outcome{"", derived.Scheme.RecordSize, firstLineAsSchema, schema, derived.NewSchemaLine};
  for (const TFieldSpec& field : derived.Scheme.Fields) {
    if (!outcome.fields.empty()) outcome.fields += ' ';
    outcome.fields += field.Name + ":" + std::to_string(field.Size);
  }
  return outcome;
}

TEST(FieldScheme, DerivesFieldsFromSchemaAndFirstLine) {
  struct Case {
    Strings lines;
    Strings schema;
    bool firstLineAsSchema;
    Outcome expected;
  };
  const std::string seven = "descr,host,port,user,pass,database,dbtype";
  const Case cases[] = {
      // The wizard's file: seven names, each as wide as the longest line.
      {{seven, "a,b,1"},
       {},
       true,
       {"descr:41 host:41 port:41 user:41 pass:41 database:41 dbtype:41",
        287,
        true,
        {"descr", "host", "port", "user", "pass", "database", "dbtype"},
        {}}},
      {{"descr=40,host", "x"}, {}, true, {"descr:40 host:13", 53, true, {"descr=40", "host"}, {}}},
      // Missing or empty file: the single field "Line".
      {{}, {}, true, {"Line:250", 250, false, {}, {}}},
      // A blank first line is no schema line.
      {{" ", "abc"}, {}, true, {"Line:3", 3, false, {}, {}}},
      // An empty file takes its schema line from Schema.
      {{}, {"a", "b"}, true, {"a:3 b:3", 6, true, {"a", "b"}, "a,b"}},
      // Without a schema line the first line only counts the fields.
      {{"a,b", "long line"}, {}, false, {"Field1:9 Field2:9", 18, false, {"Field1", "Field2"}, {}}},
      // A first line replaces a Schema set beforehand, sizes included.
      {{"x,y"}, {"old=9"}, true, {"x:3 y:3", 6, true, {"x", "y"}, {}}},
      {{"x,y"}, {"n=2", "m"}, false, {"n:2 m:3", 5, false, {"n=2", "m"}, {}}},
      {{"a,,b"}, {}, true, {"a:4 b:4", 8, true, {"a", "", "b"}, {}}},
      {{"12345"},
       {"a=-3", "b=x", "c=70000", "d= 12 ", " e =0", "f=+7", "g=99999999999999999999999"},
       false,
       {"a:5 b:5 c:65535 d:12 e:0 f:7 g:65535",
        131099,
        false,
        {"a=-3", "b=x", "c=70000", "d= 12 ", " e =0", "f=+7", "g=99999999999999999999999"},
        {}}},
      // Entries that are all blank leave no field.
      {{"abc"}, {""}, false, {"", 250, false, {""}, {}}},
      {{std::string(70000, 'x')}, {"a"}, false, {"a:65535", 65535, false, {"a"}, {}}},
  };
  for (const Case& c : cases) {
    const Outcome got = Derive(c.lines, c.schema, c.firstLineAsSchema);
    const std::string where = c.lines.empty() ? "(no lines)" : c.lines.front().substr(0, 40);
    EXPECT_EQ(got.fields, c.expected.fields) << where;
    EXPECT_EQ(got.recordSize, c.expected.recordSize) << where;
    EXPECT_EQ(got.firstLineAsSchema, c.expected.firstLineAsSchema) << where;
    EXPECT_EQ(got.schema, c.expected.schema) << where;
    EXPECT_EQ(got.schemaLine, c.expected.schemaLine) << where;
  }
}

TEST(FieldScheme, RefusesAFieldWithoutName) {
  for (const Strings& schema : {Strings{"=5"}, Strings{"a", "  =x"}}) {
    try {
      Derive({"x"}, schema, false);
      ADD_FAILURE() << schema.back();
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Field needs a name");
    }
  }
  // A quoted blank name in the first line is dropped, not refused.
  EXPECT_EQ(Derive({"a,\" \",b"}, {}, true).fields, "a:7 b:7");
}

// Many fields on one long line would need an image of gigabytes; the total is
// reported exactly so that the table can refuse it.
TEST(FieldScheme, RecordSizeOfManyWideFieldsIsNotCut) {
  std::string first;
  for (int i = 0; i < 40000; ++i) first += "f" + std::to_string(i) + ",";
  const Outcome got = Derive({first}, {}, true);
  EXPECT_EQ(got.recordSize, int64_t{40000} * 65535);
}

}  // namespace
}  // namespace varkelo
