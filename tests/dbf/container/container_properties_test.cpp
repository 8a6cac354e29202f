// The property list of a container object: entries kept by id, others
// skipped by their length, and every way a list can be cut short.
#include "dbf/container/container_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/container_builder.h"
#include "support/dbf_builder.h"

namespace varkelo {
namespace {

using test::Le32;
using test::TContainerBuilder;

std::string Text(std::uint8_t id, const std::string& text) {
  // A text entry is its value followed by one zero byte, as the expected values with a trailing
  // '\0' show.
  return TContainerBuilder::TextEntry(id, text);
}

std::string Raw(std::uint8_t id, const std::string& value) {
  // A raw entry stores the value bytes exactly as given, with no added zero.
  return TContainerBuilder::Entry(id, value);
}

TEST(ContainerProperties, EntriesAndDamage) {
  struct Case {
    const char* what;
    std::string memo;
    std::vector<std::pair<std::uint8_t, std::string>> entries;
    std::string warning;
  };
  // Each entry has a 7-byte header holding a 4-byte length, so Text(cpTablePath, "t.dbf") takes
  // 7+6 = 13 bytes and the next entry starts at byte 13. Parsing stops at the first damaged entry
  // and keeps only the entries before it.
  const Case cases[] = {
      {"empty memo", "", {}, ""},
      {"one path",
       Text(cpTablePath, "data\\t.dbf"),
       {{cpTablePath, std::string("data\\t.dbf\0", 11)}},
       ""},
      {"unknown ids skipped by their length",
       Raw(0x02, "skip me") + Raw(0x40, "") + Text(cpPrimaryKeyTag, "pk"),
       {{cpPrimaryKeyTag, std::string("pk\0", 3)}},
       ""},
      {"relation in three entries",
       Text(cpRelationChildTag, "cust") + Text(cpRelationParentTable, "customers") +
           Text(cpRelationParentTag, "pk"),
       {{cpRelationChildTag, std::string("cust\0", 5)},
        {cpRelationParentTable, std::string("customers\0", 10)},
        {cpRelationParentTag, std::string("pk\0", 3)}},
       ""},
      {"header alone", Raw(cpIndexKind, ""), {{cpIndexKind, ""}}, ""},
      {"length past the memo",
       Text(cpTablePath, "t.dbf") + Le32(100) + std::string(6, 'x'),
       {{cpTablePath, std::string("t.dbf\0", 6)}},
       "Property entry at byte 13 claims 100 bytes, but the memo holds 10 more."},
      {"largest length",
       Le32(0xFFFFFFFF) + std::string(8, 'x'),
       {},
       "Property entry at byte 0 claims 4294967295 bytes, but the memo holds 12 more."},
      {"length shorter than its header",
       Raw(cpIndexKind, "\1") + Le32(3) + "\1\0\1",
       {{cpIndexKind, "\1"}},
       "Property entry at byte 8 claims 3 bytes, less than its 7-byte header."},
      {"length zero",
       Le32(0) + Text(cpTablePath, "t.dbf"),
       {},
       "Property entry at byte 0 claims 0 bytes, less than its 7-byte header."},
      {"length itself cut",
       Text(cpPrimaryKeyTag, "pk") + std::string("\x09\x00", 2),
       {{cpPrimaryKeyTag, std::string("pk\0", 3)}},
       "Property entry at byte 10 is cut short: the memo holds 2 more bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TContainerProperties properties = ParseContainerProperties(c.memo);
    std::vector<std::pair<std::uint8_t, std::string>> entries;
    for (const TContainerProperty& entry : properties.Entries)
      entries.emplace_back(entry.Id, entry.Value);
    // Damage never throws: the entries read so far and the warning both come back.
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(properties.Warning, c.warning);
  }
}

TEST(ContainerProperties, TextStopsAtTheZeroByteAndBytesAreRaw) {
  const TContainerProperties properties =
      ParseContainerProperties(Text(cpDefaultValue, "DATE()") + Raw(cpTablePath, "no zero") +
                               Raw(cpIndexKind, "\1rest") + Text(cpDefaultValue, "second"));
  // Text stops at the first zero byte and takes the first of repeated ids.
  EXPECT_EQ(properties.Text(cpDefaultValue), "DATE()");
  // With no zero byte, the whole value is the text.
  EXPECT_EQ(properties.Text(cpTablePath), "no zero");
  // A missing id gives "".
  EXPECT_EQ(properties.Text(cpPrimaryKeyTag), "");
  EXPECT_EQ(properties.Byte(cpIndexKind), 1);
  EXPECT_EQ(properties.Byte(cpRelationChildTag), std::nullopt);
  // Byte gives the first value byte, or nullopt when the id is missing or its value is empty.
  EXPECT_EQ(ParseContainerProperties(Raw(cpIndexKind, "")).Byte(cpIndexKind), std::nullopt);
}

}  // namespace
}  // namespace varkelo
