// Reading a database container: its tables in object-id order with their
// long field names, defaults, keys, indexes and relations; the tables' files
// found inside the container's folder only; and hostile containers, which
// give named problems and warnings rather than failures.
#include "dbf/container/database_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/container/container_name_map.h"
#include "dbf/container/container_rows.h"
#include "dbf/file/dbf_file.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::Le32;
using test::TContainerBuilder;
using test::TDbfBuilder;
using test::TTempFolder;

std::vector<std::string> FieldNames(const TContainerTable& table) {
  std::vector<std::string> names;
  // The long names are listed in the order of the table's Fields.
  for (const TContainerField& field : table.Fields) names.push_back(field.Name);
  return names;
}

// A free-standing Visual FoxPro table with these fields (all C 10).
void WriteTable(const std::filesystem::path& path, const std::vector<std::string>& fields) {
  TDbfBuilder table(0x30);
  // The backlink names app.dbc, which the first test checks on each table it opens.
  table.Backlink("app.dbc");
  for (const std::string& field : fields) table.Field(field, 'C', 10);
  table.WriteTo(path);
}

// contacts (primary key, candidate key, a default value), contact_types and
// orders (in a sub-folder), with relations contacts -> contact_types and
// orders -> contacts.
std::string WriteSampleDatabase(const TTempFolder& folder) {
  TContainerBuilder dbc;
  // The third argument is the primary key tag, as PrimaryKeyTag shows below.
  const auto contacts = dbc.Table("contacts", "contacts.dbf", "pk_contact");
  dbc.Field(contacts, "contact_id");
  dbc.Field(contacts, "first_name", "\"anonymous\"");
  dbc.Field(contacts, "contact_type_id", "1");
  dbc.Field(contacts, "email");
  dbc.Field(contacts, "spouses_interests");
  dbc.Index(contacts, "pk_contact", true);
  dbc.Index(contacts, "email", true);
  dbc.Index(contacts, "by_name", false);
  dbc.Relation(contacts, "contact_typ", "contact_types", "pk_type");
  // The stored path is upper case while the file on disk is lower case, so finding it ignores
  // letter case.
  const auto types = dbc.Table("contact_types", "CONTACT_TYPES.DBF", "pk_type");
  dbc.Field(types, "contact_type_id");
  dbc.Field(types, "label");
  dbc.Index(types, "pk_type", true);
  // A backslash path into a sub-folder whose stored spelling differs in case from
  // "Data/Orders.dbf" on disk.
  const auto orders = dbc.Table("orders", "data\\orders.dbf");
  dbc.Field(orders, "order_id");
  dbc.Field(orders, "contact_id");
  dbc.Relation(orders, "contact", "contacts", "pk_contact");
  // A view's fields belong to the view: no warning each.
  const auto view = dbc.Object("View", "recent_orders", 1, "");
  dbc.Object("Field", "order_id", view, "");
  dbc.Object("Field", "placed", view, "");

  std::filesystem::create_directory(folder.Path() / "Data");
  // Descriptor names are cut to 10 characters, such as CONTACT_TY and SPOUSES_IN. NullFlagsField
  // adds a system field for the nullable SPOUSES_IN, so 5 descriptor names meet 5 long names.
  TDbfBuilder(0x30)
      .Backlink("app.dbc")
      .Field("CONTACT_ID", 'I', 4)
      .Field("FIRST_NAME", 'C', 20)
      .Field("CONTACT_TY", 'I', 4)
      .Field("EMAIL", 'C', 40)
      .Field("SPOUSES_IN", 'C', 40, 0, 0x02)
      .NullFlagsField()
      .WriteTo(folder.Path() / "contacts.dbf");
  WriteTable(folder.Path() / "contact_types.dbf", {"CONTACT_TY", "LABEL"});
  WriteTable(folder.Path() / "Data" / "Orders.dbf", {"ORDER_ID", "CONTACT_ID"});
  // WriteTo returns the path of the container table, and the memo app.dct is written beside it.
  return dbc.WriteTo(folder.Path(), "app");
}

TEST(DatabaseContainer, TablesWithLongNamesKeysIndexesAndRelations) {
  TTempFolder folder;
  const TDatabaseContainer container = ReadDatabaseContainer(WriteSampleDatabase(folder));
  // GoogleTest streams the message only on failure, when Warnings is non-empty, so front() is then
  // valid.
  EXPECT_TRUE(container.Warnings.empty()) << container.Warnings.front();
  EXPECT_EQ(container.CodePage, 1252);
  ASSERT_EQ(container.Tables.size(), 3u);

  const TContainerTable& contacts = container.Tables[0];
  EXPECT_EQ(contacts.Name, "contacts");
  EXPECT_EQ(contacts.Path, "contacts.dbf");
  // Path keeps the stored text, while File is the resolved path on disk.
  EXPECT_EQ(contacts.File, folder.File("contacts.dbf"));
  EXPECT_TRUE(contacts.Problems.empty());
  EXPECT_EQ(FieldNames(contacts),
            (std::vector<std::string>{"contact_id", "first_name", "contact_type_id", "email",
                                      "spouses_interests"}));
  EXPECT_EQ(contacts.Fields[0].DefaultExpression, "");
  EXPECT_EQ(contacts.Fields[1].DefaultExpression, "\"anonymous\"");
  EXPECT_EQ(contacts.Fields[2].DefaultExpression, "1");
  EXPECT_EQ(contacts.PrimaryKeyTag, "pk_contact");
  ASSERT_EQ(contacts.Indexes.size(), 3u);
  EXPECT_EQ(contacts.Indexes[1].Tag, "email");
  EXPECT_TRUE(contacts.Indexes[1].Candidate);
  EXPECT_FALSE(contacts.Indexes[2].Candidate);
  // IsKeyTag ignores letter case and holds for the primary key and candidate tags only, never for
  // a non-candidate tag or an empty one.
  EXPECT_TRUE(contacts.IsKeyTag("PK_CONTACT"));
  EXPECT_TRUE(contacts.IsKeyTag("email"));
  EXPECT_FALSE(contacts.IsKeyTag("by_name"));
  EXPECT_FALSE(contacts.IsKeyTag(""));
  ASSERT_EQ(contacts.Relations.size(), 1u);
  EXPECT_EQ(contacts.Relations[0].ChildTag, "contact_typ");
  EXPECT_EQ(contacts.Relations[0].ParentTable, "contact_types");
  EXPECT_EQ(contacts.Relations[0].ParentTag, "pk_type");

  const TContainerTable& types = container.Tables[1];
  EXPECT_EQ(types.File, folder.File("contact_types.dbf"));
  EXPECT_TRUE(types.Relations.empty());
  EXPECT_TRUE(types.IsKeyTag("pk_type"));

  const TContainerTable& orders = container.Tables[2];
  // The stored "data\\orders.dbf" resolves to the spelling found on disk, "Data/Orders.dbf".
  EXPECT_EQ(orders.File, (folder.Path() / "Data" / "Orders.dbf").string());
  EXPECT_EQ(orders.PrimaryKeyTag, "");
  ASSERT_EQ(orders.Relations.size(), 1u);
  EXPECT_EQ(orders.Relations[0].ParentTable, "contacts");
  // FindTable returns a pointer into Tables, ignores letter case, and returns nullptr for a view.
  EXPECT_EQ(container.FindTable(orders.Relations[0].ParentTable), &contacts);
  EXPECT_EQ(container.FindTable("ORDERS"), &orders);
  EXPECT_EQ(container.FindTable("recent_orders"), nullptr);
  EXPECT_EQ(container.Views, std::vector<std::string>{"recent_orders"});

  // Opened against the container, each file pairs its fields with the long names.
  for (const TContainerTable& table : container.Tables) {
    SCOPED_TRACE(table.Name);
    TDbfFile file;
    file.SetFileName(table.File);
    file.SetMode(pfReadOnly);
    file.Open();
    EXPECT_EQ(file.Backlink(), "app.dbc");
    // FieldCountProblem is nullopt when the file's descriptor count matches the container's field
    // count.
    EXPECT_EQ(
        table.FieldCountProblem(static_cast<int>(DescriptorFieldNames(file.FieldDefs()).size())),
        std::nullopt);
  }
}

TEST(DatabaseContainer, ObjectsFollowTheirIdsAndDeletedRowsAreGone) {
  TTempFolder folder;
  TContainerBuilder dbc;
  // Object id 40 is created before "early" yet read after it, because reading follows ids and not
  // the order of rows.
  dbc.ObjectWithId(40, "Table", "late", 1, TContainerBuilder::TextEntry(0x01, "late.dbf"));
  const auto early = dbc.Table("early", "early.dbf");
  dbc.ObjectWithId(31, "Field", "second", early, "");
  // Field 30 is added after field 31 but comes first.
  dbc.ObjectWithId(30, "Field", "first", early, "");
  // The last argument marks the row deleted; deleted fields and tables vanish without a warning.
  dbc.Object("Field", "dropped", early, "", true);
  dbc.Object("Table", "dropped_table", 1, "", true);
  WriteTable(folder.Path() / "early.dbf", {"FIRST", "SECOND"});
  WriteTable(folder.Path() / "late.dbf", {});

  const TDatabaseContainer container = ReadDatabaseContainer(dbc.WriteTo(folder.Path(), "app"));
  ASSERT_EQ(container.Tables.size(), 2u);
  EXPECT_EQ(container.Tables[0].Name, "early");
  EXPECT_EQ(container.Tables[1].Name, "late");
  EXPECT_EQ(container.Tables[1].ObjectId, 40);
  EXPECT_EQ(FieldNames(container.Tables[0]), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(container.Warnings.empty());
}

TEST(DatabaseContainer, HostileContainersGiveNamedProblems) {
  // Each container holds one table "t" (its path given) beside the case's
  // own objects; outer/secret.dbf lies outside the container's folder.
  struct Case {
    const char* what;
    std::string path;
    // Gets the builder and table t's id and adds the case's own objects.
    std::function<void(TContainerBuilder&, std::int32_t table)> extra;
    std::string problem;
    std::string warning;
  };
  // Cases with a path problem leave File empty and raise a problem on t; cases with damaged
  // objects leave t whole and raise one warning.
  const auto none = [](TContainerBuilder&, std::int32_t) {};
  const Case cases[] = {
      {"a path with ..", "..\\secret.dbf", none,
       "Table \"t\": its path \"..\\secret.dbf\" leads outside the container's folder; it is not "
       "opened.",
       ""},
      {"a backslash path going up", "data\\..\\..\\secret.dbf", none,
       "Table \"t\": its path \"data\\..\\..\\secret.dbf\" leads outside the container's folder; "
       "it is not opened.",
       ""},
      {"a drive letter", "C:\\secret.dbf", none,
       "Table \"t\": its path \"C:\\secret.dbf\" leads outside the container's folder; it is not "
       "opened.",
       ""},
      {"a path naming no file", "gone.dbf", none,
       "Table \"t\": its path \"gone.dbf\" names no file in the container's folder.", ""},
      {"no path", "", none, "Table \"t\" has no path in the container; it is not opened.", ""},
      {"a property length past the memo", "t.dbf",
       [](TContainerBuilder& dbc, std::int32_t) {
         // Builder ids follow creation order: t is 2 and field a is 3, so this table is object 4.
         // After its 13-byte path entry, a length of 500 is followed by 4+2 = 6 bytes.
         dbc.Object(
             "Table", "cut", 1,
             TContainerBuilder::TextEntry(0x01, "t.dbf") + Le32(500) + std::string("\1\0", 2));
       },
       "",
       "Object 4 (Table \"cut\"): Property entry at byte 13 claims 500 bytes, but the memo holds "
       "6 more."},
      {"a field whose parent is no table", "t.dbf",
       [](TContainerBuilder& dbc, std::int32_t table) {
         // The index becomes object 4, so the orphan field is object 5 with a parent that is not a
         // table.
         const auto index = dbc.Index(table, "pk", true);
         dbc.Field(index, "orphan");
       },
       "", "Object 5 (Field \"orphan\") belongs to object 4, which is no table; it is ignored."},
      {"a field whose parent is nothing", "t.dbf",
       [](TContainerBuilder& dbc, std::int32_t) { dbc.Field(99, "orphan"); }, "",
       "Object 4 (Field \"orphan\") belongs to object 99, which is no table; it is ignored."},
      {"a repeated object id", "t.dbf",
       [](TContainerBuilder& dbc, std::int32_t table) {
         // The twin reuses t's id 2; the earlier object keeps it and the twin is dropped.
         dbc.ObjectWithId(table, "Table", "twin", 1, TContainerBuilder::TextEntry(0x01, "x.dbf"));
       },
       "", "Object 2 (Table \"twin\") repeats the id of an earlier object; it is ignored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case puts secret.dbf in outer and the container in outer/db, so ".."
    // from db reaches the secret file.
    TTempFolder outer;
    outer.Write("secret.dbf", "");
    std::filesystem::create_directories(outer.Path() / "db" / "data");
    WriteTable(outer.Path() / "db" / "t.dbf", {"A"});
    TContainerBuilder dbc;
    const auto table = dbc.Object("Table", "t", 1,
                                  c.path.empty() ? "" : TContainerBuilder::TextEntry(0x01, c.path));
    dbc.Field(table, "a");
    c.extra(dbc, table);

    const TDatabaseContainer container =
        ReadDatabaseContainer(dbc.WriteTo(outer.Path() / "db", "app"));
    ASSERT_FALSE(container.Tables.empty());
    const TContainerTable& t = container.Tables[0];
    EXPECT_EQ(t.Problems,
              c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem});
    // File is empty exactly when the case expects a problem.
    EXPECT_EQ(t.File.empty(), !c.problem.empty());
    EXPECT_EQ(FieldNames(t), std::vector<std::string>{"a"});
    EXPECT_EQ(container.Warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

TEST(DatabaseContainer, AbsolutePathIsRefusedEvenWhenItNamesAFile) {
  TTempFolder outer;
  const std::string secret = outer.Write("secret.dbf", "");
  std::filesystem::create_directory(outer.Path() / "db");
  TContainerBuilder dbc;
  // The absolute path names a file that exists, yet the table is still refused because it lies
  // outside the folder.
  dbc.Table("t", secret);
  const TDatabaseContainer container =
      ReadDatabaseContainer(dbc.WriteTo(outer.Path() / "db", "app"));
  ASSERT_EQ(container.Tables.size(), 1u);
  EXPECT_EQ(container.Tables[0].File, "");
  EXPECT_EQ(container.Tables[0].Problems,
            std::vector<std::string>{"Table \"t\": its path \"" + secret +
                                     "\" leads outside the container's folder; it is not opened."});
}

TEST(DatabaseContainer, MoreLongNamesThanFieldsPairNothing) {
  TTempFolder folder;
  TContainerBuilder dbc;
  const auto wide = dbc.Table("wide", "wide.dbf");
  for (const char* name : {"first_long_name", "second_long_name", "third_long_name"})
    dbc.Field(wide, name);
  // Three long names meet two descriptor fields, so nothing is paired.
  WriteTable(folder.Path() / "wide.dbf", {"FIRST_LONG", "SECOND_LON"});
  const TDatabaseContainer container = ReadDatabaseContainer(dbc.WriteTo(folder.Path(), "app"));
  const TContainerTable& table = container.Tables.at(0);

  TDbfFile file;
  file.SetFileName(table.File);
  file.SetMode(pfReadOnly);
  file.Open();
  const std::vector<std::string> descriptors = DescriptorFieldNames(file.FieldDefs());
  EXPECT_EQ(table.FieldCountProblem(static_cast<int>(descriptors.size())),
            "Table \"wide\": the container names 3 fields, its file has 2; the descriptor names "
            "are kept.");
  const TContainerNameMap names(table, descriptors);
  // Unpaired descriptor names stand for themselves; a long name resolves to no descriptor, and
  // descriptor names still match in any letter case.
  EXPECT_EQ(names.LongName("FIRST_LONG"), "FIRST_LONG");
  EXPECT_EQ(names.DescriptorName("first_long_name"), std::nullopt);
  EXPECT_EQ(names.DescriptorName("second_lon"), "SECOND_LON");
}

TEST(DatabaseContainer, RowsSharingOneLargeMemoAreNotCopiedEach) {
  // Together the property lists of a container cannot exceed its memo file.
  TTempFolder folder;
  TContainerBuilder dbc;
  const auto table = dbc.Table("t", "t.dbf");
  // The big field's 4000-byte property is shared by the 20 copies.
  const auto big =
      dbc.Object("Field", "big", table, TContainerBuilder::TextEntry(0x0B, std::string(4000, 'x')));
  for (int i = 0; i < 20; ++i)
    dbc.ObjectSharingProperty("Field", "copy" + std::to_string(i), table, big);
  const TDatabaseContainer container = ReadDatabaseContainer(dbc.WriteTo(folder.Path(), "app"));
  // Reading each copy would add up past the memo's size, so once the total would pass it, the rest
  // are read without properties.
  EXPECT_EQ(container.Warnings,
            std::vector<std::string>{"The container's property lists add up to more than its "
                                     "memo file holds: the rest are read without properties."});
  const TContainerTable& t = container.Tables.at(0);
  ASSERT_EQ(t.Fields.size(), 21u);
  // The first field is read in full, while later fields lose their defaults but keep their names.
  EXPECT_EQ(t.Fields[0].DefaultExpression, std::string(4000, 'x'));
  EXPECT_EQ(t.Fields[1].DefaultExpression, "");
  EXPECT_EQ(t.Fields[20].Name, "copy19");
}

TEST(DatabaseContainer, MissingMemoFileLeavesEveryTableWithoutPath) {
  TTempFolder folder;
  TContainerBuilder dbc;
  dbc.Table("t", "t.dbf");
  const std::string path = dbc.WriteTo(folder.Path(), "app");
  // The memo is removed after writing, so the container alone is read.
  std::filesystem::remove(folder.File("app.dct"));
  const TDatabaseContainer container = ReadDatabaseContainer(path);
  EXPECT_EQ(container.Warnings,
            std::vector<std::string>{"The container's memo file app.dct is missing: its objects "
                                     "are read without properties."});
  ASSERT_EQ(container.Tables.size(), 1u);
  EXPECT_EQ(
      container.Tables[0].Problems,
      std::vector<std::string>{"Table \"t\" has no path in the container; it is not opened."});
  // Reading does not create the missing memo.
  EXPECT_FALSE(std::filesystem::exists(folder.File("app.dct")));
}

TEST(DatabaseContainer, TableWithoutTheContainerColumnsIsNoContainer) {
  TTempFolder folder;
  struct Case {
    const char* what;
    std::string table;
    std::string error;
  };
  // The columns are checked by name and type, and the first failing one is named.
  const Case cases[] = {
      {"no columns of a container", TDbfBuilder(0x30).Field("NAME", 'C', 10).Build(),
       "app.dbc is not a database container: it has no OBJECTID column of type I."},
      {"a type given as a memo",
       TDbfBuilder(0x30)
           .Field("OBJECTID", 'I', 4)
           .Field("PARENTID", 'I', 4)
           .Field("OBJECTTYPE", 'M', 4)
           .Build(),
       "app.dbc is not a database container: it has no OBJECTTYPE column of type C."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("app.dbc", c.table);
    EXPECT_EQ(test::ErrorOf([&] { ReadDatabaseContainer(path); }), c.error);
  }
}

TEST(DatabaseContainer, ReadingLeavesTheContainerAndItsFolderAsTheyWere) {
  // The memo is the .dct in any letter case, never a .fpt of the container's
  // name; a stored record count that disagrees with the file would be
  // repaired by a writable open, but the container is only read.
  TTempFolder folder;
  TContainerBuilder dbc;
  dbc.Table("t", "t.dbf");
  const std::string path = dbc.WriteTo(folder.Path(), "app");
  // The memo is renamed to another letter case, and it must still be found.
  std::filesystem::rename(folder.File("app.dct"), folder.File("App.DCT"));
  std::string bytes = TTempFolder::Read(path);
  // Bytes 4..7 hold the stored record count, which is set to 7 so that it disagrees with the file.
  bytes.replace(4, 4, Le32(7));
  folder.Write("app.dbc", bytes);
  TContainerBuilder decoy;
  decoy.Table("t", "decoy.dbf");
  // A decoy .fpt named after the container holds another table's path; reading "t.dbf" shows that
  // it was not used.
  folder.Write("app.fpt", decoy.DctBytes());
  folder.Write("app.cdx", std::string(1024, '\xFF'));
  const std::string memo = TTempFolder::Read(folder.File("App.DCT"));

  const TDatabaseContainer container = ReadDatabaseContainer(path);
  EXPECT_EQ(container.Tables.at(0).Path, "t.dbf");
  EXPECT_EQ(TTempFolder::Read(path), bytes);
  EXPECT_EQ(TTempFolder::Read(folder.File("App.DCT")), memo);
  // After reading, the folder still holds only app.dbc, App.DCT, app.fpt and app.cdx, so no file
  // was added.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            4);
}

}  // namespace
}  // namespace varkelo
