// A Visual FoxPro table opened on its own finds its database container
// through its header's backlink: the backlink's forms, the long names its
// index keys and FOR clauses use, and what is said when the container is
// not there or does not describe the table.
#include "dbf/container/table_container_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "support/cdx_builder.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCdxBuilder;
using test::TCdxTag;
using test::TContainerBuilder;
using test::TDbfBuilder;
using test::TTempFolder;

TEST(TableContainerFields, BacklinksAreFoundFromTheTablesFolderInAnyLetterCase) {
  TTempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Data" / "Sub");
  const std::string container = folder.Write("App.dbc", "x");
  std::filesystem::create_directories(folder.Path() / "folder.dbc");
  const std::filesystem::path tables = folder.Path() / "Data";
  const struct {
    const char* Backlink;
    std::optional<std::string> Found;
  } cases[] = {
      {"..\\app.dbc", container},
      {"..\\APP.DBC", container},
      {"../App.dbc", container},
      {"Sub\\..\\..\\.\\app.dbc", container},
      {"app.dbc", std::nullopt},
      {"..\\folder.dbc", std::nullopt},
      {"..\\", std::nullopt},
      {"", std::nullopt},
      // Absolute paths and drive letters name no place here.
      {"\\app.dbc", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:..\\app.dbc", std::nullopt},
      {"\\\\server\\share\\app.dbc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Backlink);
    const std::optional<std::string> found = FindBacklinkedFile(tables, c.Backlink);
    ASSERT_EQ(found.has_value(), c.Found.has_value());
    if (found) {
      EXPECT_TRUE(std::filesystem::equivalent(*found, *c.Found));
    }
  }
}

// contacts.dbf in Data/, its container app.dbc one folder up naming its
// fields contact_id, contact_type_id and first_name; its .cdx has tags
// written with the long names, one FOR clause with them, and one tag on a
// name nobody has.
class ContainerTable : public ::testing::Test {
 protected:
  ContainerTable() {
    std::filesystem::create_directories(FFolder.Path() / "Data");
    FTable = TDbfBuilder(0x30)
                 .LanguageId(0x03)
                 .ProductionIndex(0x01)
                 .Backlink("..\\app.dbc")
                 .Field("CONTACT_ID", 'I', 4)
                 .Field("CONTACT_TY", 'I', 4)
                 .Field("FIRST_NAME", 'C', 10)
                 .Record({test::Le32(1), test::Le32(2), "Anna"})
                 .WriteTo(FFolder.Path() / "Data" / "contacts.dbf");
    TCdxBuilder()
        .Tag(TCdxTag("BY_TYPE", "contact_type_id").WithKeyLength(4))
        .Tag(TCdxTag("NAME", "UPPER(first_name)").WithFor("contact_type_id > 1"))
        .Tag(TCdxTag("PK", "CONTACT_ID").AsCandidate().WithKeyLength(4))
        .Tag(TCdxTag("WRONG", "nobody_id").WithKeyLength(4))
        .WriteTo((FFolder.Path() / "Data" / "Contacts.cdx").string());
  }

  void WriteContainer(const std::vector<std::string>& longNames,
                      const std::string& path = "data\\CONTACTS.DBF") {
    TContainerBuilder dbc;
    const auto contacts = dbc.Table("contacts", path);
    for (const std::string& name : longNames) dbc.Field(contacts, name);
    dbc.WriteTo(FFolder.Path(), "app");
  }

  // Whether each tag compiled, and the notes of the open.
  std::pair<std::vector<bool>, std::vector<std::string>> Open() {
    TDbfTable table;
    table.SetTableName(FTable);
    table.SetReadOnly(true);
    table.Open();
    std::vector<bool> compiled;
    for (const TDbfIndexDef& def : table.IndexDefs()) compiled.push_back(def.KeyCompiled);
    return {compiled, table.DbfFile()->IndexNotes()};
  }

  TTempFolder FFolder;
  std::string FTable;
};

const char kWrongTagNote[] =
    "Tag \"WRONG\" of \"Contacts.cdx\" is not compiled: Index based on unknown field "
    "\"nobody_id\".";

TEST_F(ContainerTable, LongNamesResolveInKeysAndForClausesThroughTheContainer) {
  WriteContainer({"contact_id", "contact_type_id", "first_name"});
  const auto [compiled, notes] = Open();
  EXPECT_EQ(compiled, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(notes, std::vector<std::string>{kWrongTagNote});
}

TEST_F(ContainerTable, WithoutItsContainerLongNameTagsStayUncompiledAndNamed) {
  const struct {
    const char* What;
    std::function<void()> Prepare;
    std::string Problem;
  } cases[] = {
      {"no container", [] {}, "no such file."},
      {"not a container", [this] { FFolder.Write("app.dbc", std::string(40, '\0')); },
       "Invalid DBF file."},
      {"table not listed",
       [this] {
         WriteContainer({"contact_id", "contact_type_id", "first_name"}, "other.dbf");
       },
       "it does not list this table."},
      {"field count differs",
       [this] {
         WriteContainer({"contact_id", "contact_type_id"});
       },
       "Table \"contacts\": the container names 2 fields, its file has 3; the descriptor names "
       "are kept."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(FFolder.File("app.dbc"));
    c.Prepare();
    const auto [compiled, notes] = Open();
    EXPECT_EQ(compiled, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "Database container \"..\\app.dbc\" of the table is not used: " + c.Problem,
                  "Tag \"BY_TYPE\" of \"Contacts.cdx\" is not compiled: Index based on unknown "
                  "field \"contact_type_id\".",
                  // Its key compiles; its FOR clause does not.
                  "Tag \"NAME\" of \"Contacts.cdx\" is not compiled: Index based on unknown "
                  "field \"contact_type_id\".",
                  kWrongTagNote}));
  }
}

}  // namespace
}  // namespace varkelo
