// Descriptor names and a container's long names, both ways, and key
// expressions written with long names compiled over the table file.
#include "dbf/container/container_name_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/container/long_name_field_access.h"
#include "dbf/expr/dbf_parser.h"
#include "dbf/file/dbf_file.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

// Field i gets long name longNames[i] and an empty second member; an empty long name stands for a
// field the container leaves unnamed.
TContainerTable TableNamed(const std::vector<std::string>& longNames) {
  TContainerTable table;
  table.Name = "contacts";
  for (const std::string& name : longNames) table.Fields.push_back({name, ""});
  return table;
}

TEST(ContainerNameMap, BothWaysInAnyLetterCase) {
  // Names pair up by position: contact_id with CONTACT_ID, contact_type_id with CONTACT_TY, the
  // unnamed field with NOTES, and Email with EMAIL.
  const TContainerNameMap names(TableNamed({"contact_id", "contact_type_id", "", "Email"}),
                                {"CONTACT_ID", "CONTACT_TY", "NOTES", "EMAIL"});
  struct Case {
    const char* name;
    std::string longName;
    std::optional<std::string> descriptor;
  };
  // A name matched as a long name comes back from LongName as given, so "CONTACT_TYPE_ID" keeps
  // its upper case. A name matched as a descriptor gives the stored long name. An unknown name
  // comes back unchanged and has no descriptor.
  const Case cases[] = {
      {"CONTACT_TY", "contact_type_id", "CONTACT_TY"},
      {"contact_ty", "contact_type_id", "CONTACT_TY"},
      {"contact_type_id", "contact_type_id", "CONTACT_TY"},
      {"CONTACT_TYPE_ID", "CONTACT_TYPE_ID", "CONTACT_TY"},
      {"contact_id", "contact_id", "CONTACT_ID"},
      // A field the container leaves unnamed keeps its descriptor name.
      {"notes", "NOTES", "NOTES"},
      {"email", "Email", "EMAIL"},
      {"nothing", "nothing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names.LongName(c.name), c.longName);
    EXPECT_EQ(names.DescriptorName(c.name), c.descriptor);
  }
}

TEST(ContainerNameMap, LongNamesComeBeforeDescriptorNames) {
  // The container may give one field the descriptor name of another: key
  // expressions of a container's table are written with long names.
  const TContainerNameMap names(TableNamed({"b", "a"}), {"A", "B"});
  EXPECT_EQ(names.DescriptorName("a"), "B");
  // "B" matches the long name b first, so it resolves to A rather than to itself.
  EXPECT_EQ(names.DescriptorName("B"), "A");
  EXPECT_EQ(names.LongName("A"), "b");
}

TEST(ContainerNameMap, SystemFieldsAreNotDescriptorNames) {
  TTempFolder folder;
  TDbfFile file;
  file.SetFileName(TDbfBuilder(0x30)
                       .Field("CONTACT_ID", 'I', 4)
                       .Field("NOTES", 'C', 10, 0, 0x02)
                       .NullFlagsField()
                       .WriteTo(folder.Path() / "t.dbf"));
  file.SetMode(pfReadOnly);
  file.Open();
  EXPECT_EQ(DescriptorFieldNames(file.FieldDefs()),
            (std::vector<std::string>{"CONTACT_ID", "NOTES"}));
}

TEST(LongNameFieldAccess, KeyExpressionsWithLongNamesCompile) {
  TTempFolder folder;
  TDbfFile file;
  file.SetFileName(TDbfBuilder(0x30)
                       .LanguageId(0x03)
                       .Field("FIRST_NAME", 'C', 8)
                       .Field("CONTACT_TY", 'N', 3)
                       .Record({"Anna", "  7"})
                       .WriteTo(folder.Path() / "t.dbf"));
  file.SetMode(pfReadOnly);
  file.Open();
  // The long names given_name and contact_type_id pair with FIRST_NAME and CONTACT_TY by position.
  const TLongNameFieldAccess access(file,
                                    TContainerNameMap(TableNamed({"given_name", "contact_type_id"}),
                                                      DescriptorFieldNames(file.FieldDefs())));
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  ASSERT_TRUE(file.ReadWholeRecord(1, record.data()));

  TDbfParser parser(access);
  parser.ParseExpression("UPPER(given_name) + STR(contact_type_id, 3)");
  parser.ExtractFromBuffer(record);
  // UPPER turns the 8-byte "Anna    " into "ANNA    ", and STR(7, 3) gives "  7", so the result is
  // 11 characters long.
  EXPECT_EQ(parser.ResultText(), "ANNA      7");
  // Descriptor names still work; a name the table lacks keeps the compiler's error.
  parser.ParseExpression("FIRST_NAME");
  parser.ExtractFromBuffer(record);
  EXPECT_EQ(parser.ResultText(), "Anna    ");
  // ErrorOf returns the text of the thrown error, so a non-empty result means parsing surname
  // threw.
  EXPECT_NE(test::ErrorOf([&] { parser.ParseExpression("UPPER(surname)"); }), "");
  // The access forwards the record length and code page of the file it wraps.
  EXPECT_EQ(access.RecordLength(), file.RecordLength());
  EXPECT_EQ(access.UseCodePage(), 1252);
}

}  // namespace
}  // namespace varkelo
