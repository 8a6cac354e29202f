// `varkelo-cli info` lists the tags of a production .mdx and of a FoxPro
// table's structural .cdx, built byte by byte, and warns of a damaged .cdx.
#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/sample_database.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TMdxBuilder;
using test::TTempFolder;

TEST(InfoIndexes, ListsTheTagsWithTheirKeys) {
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .ProductionIndex(1)
                                .Field("NAME", 'C', 10)
                                .Field("QTY", 'N', 5)
                                .Record({"Rossi", "5"})
                                .WriteTo(folder.Path() / "t.dbf");
  // Flags 0x48 on the QTY tag come out as descending and unique in the expected listing.
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"NAME", "UPPER(NAME)"})
      .Tag({"QTY", "STR(QTY,5)+NAME", 0x48})
      .WriteTo(folder.File("t.mdx"));
  const test::TCliRun run = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"indexes\":["
                         "{\"name\":\"NAME\",\"expression\":\"UPPER(NAME)\",\"for\":null,"
                         "\"descending\":false,\"unique\":false,\"compiled\":true},"
                         "{\"name\":\"QTY\",\"expression\":\"STR(QTY,5)+NAME\",\"for\":null,"
                         "\"descending\":true,\"unique\":true,\"compiled\":true}],"),
            std::string::npos)
      << run.Out;

  // Rewriting t.mdx with a tag on an unknown field makes info fail with exit 1. In a .cdx the same
  // fault only warns.
  TMdxBuilder().LanguageId(0x57).Tag({"BAD", "NOPE"}).WriteTo(folder.File("t.mdx"));
  const test::TCliRun bad = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("Index based on unknown field \"NOPE\"."), std::string::npos) << bad.Err;
}

TEST(InfoIndexes, ListsTheTagsOfAStructuralCdx) {
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x30)
                                .LanguageId(0x03)
                                .ProductionIndex(0x01)
                                .Field("NAME", 'C', 10)
                                .Field("QTY", 'I', 4)
                                .Record({"Rossi", std::string(4, '\0')})
                                .WriteTo(folder.Path() / "contacts.dbf");
  // With two names per directory leaf, the three tags cannot share one leaf. ID is a candidate
  // tag, and NAME has a for-expression and is descending.
  const TCdxBuilder cdx =
      TCdxBuilder()
          .NamesPerDirectoryLeaf(2)
          .Tag(TCdxTag("CONTACT", "contact_type_id"))
          .Tag(TCdxTag("ID", "BINTOC(QTY)").AsCandidate().WithKeyLength(4))
          .Tag(TCdxTag("NAME", "UPPER(NAME)").WithFor("!DELETED()").AsDescending());
  // The index name differs in case from contacts.dbf, yet its tags are found.
  cdx.WriteTo(folder.File("Contacts.CDX"));
  const test::TCliRun run = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Tags that fail to compile are still listed, with compiled false. "!DELETED()" fails at its
  // first character, "!".
  EXPECT_EQ(run.Err,
            "varkelo-cli: warning: Tag \"CONTACT\" of \"Contacts.CDX\" is not compiled: Index "
            "based on unknown field \"contact_type_id\".\n"
            "varkelo-cli: warning: Tag \"NAME\" of \"Contacts.CDX\" is not compiled: Index "
            "based on unknown field \"!\".\n");
  EXPECT_NE(run.Out.find("\"indexes\":["
                         "{\"name\":\"CONTACT\",\"expression\":\"contact_type_id\",\"for\":null,"
                         "\"descending\":false,\"unique\":false,\"compiled\":false},"
                         "{\"name\":\"ID\",\"expression\":\"BINTOC(QTY)\",\"for\":null,"
                         "\"descending\":false,\"unique\":true,\"compiled\":true},"
                         "{\"name\":\"NAME\",\"expression\":\"UPPER(NAME)\",\"for\":\"!DELETED()\","
                         "\"descending\":true,\"unique\":false,\"compiled\":false}],"),
            std::string::npos)
      << run.Out;

  // The second tag's root pointer is set to 1 << 24, that is 16777216, past the end of the built
  // file.
  const std::uint32_t root = cdx.Layout().Tags[1].Header + test::kCdxRootAt;
  TCdxBuilder(cdx).Patch(root, test::Le32(1 << 24)).WriteTo(folder.File("Contacts.CDX"));
  const test::TCliRun damaged = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(damaged.ExitCode, 0) << damaged.Err;
  // A damaged .cdx is dropped whole: exit 0, no indexes listed and one warning.
  EXPECT_NE(damaged.Out.find("\"indexes\":[],"), std::string::npos) << damaged.Out;
  EXPECT_EQ(damaged.Err,
            "varkelo-cli: warning: Index file \"Contacts.CDX\" is damaged and is not used: a node "
            "or tag header outside the file or off a 512-byte page.\n");
}

TEST(InfoIndexes, AContainersTableShowsItsLongNamesAndItsLongNameTagsCompile) {
  TTempFolder folder;
  // The sample database includes the container app.dbc, which supplies long field names.
  test::WriteSampleDatabase(folder.Path());
  const test::TCliRun run = test::RunVarkeloCli(folder, {"info", folder.File("orders.dbf")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_NE(run.Out.find("{\"name\":\"PK_ORDER\",\"expression\":\"order_id\",\"for\":null,"
                         "\"descending\":false,\"unique\":true,\"compiled\":true},"
                         "{\"name\":\"BY_CUST\",\"expression\":\"customer_id\",\"for\":null,"
                         "\"descending\":false,\"unique\":false,\"compiled\":true}]"),
            std::string::npos)
      << run.Out;
  // The descriptor's short name CUSTOMER_I gets its long name from the container.
  EXPECT_NE(run.Out.find("{\"name\":\"CUSTOMER_I\",\"longName\":\"customer_id\",\"type\":\"I\""),
            std::string::npos)
      << run.Out;

  // Without the container, info still succeeds. It warns, drops every longName and can no longer
  // resolve customer_id.
  std::filesystem::remove(folder.File("app.dbc"));
  const test::TCliRun alone = test::RunVarkeloCli(folder, {"info", folder.File("orders.dbf")});
  EXPECT_EQ(alone.ExitCode, 0) << alone.Err;
  EXPECT_EQ(alone.Out.find("longName"), std::string::npos) << alone.Out;
  // order_id is the descriptor's ORDER_ID as well: only BY_CUST needs the container.
  EXPECT_EQ(alone.Err,
            "varkelo-cli: warning: Database container \"app.dbc\" of the table is not used: no "
            "such file.\n"
            "varkelo-cli: warning: Tag \"BY_CUST\" of \"orders.cdx\" is not compiled: Index "
            "based on unknown field \"customer_id\".\n");
}

TEST(InfoIndexes, ACdxBesideTheMdxOfADbaseTableIsNamed) {
  TTempFolder folder;
  const std::string table = TDbfBuilder(0x03)
                                .LanguageId(0x57)
                                .ProductionIndex(1)
                                .Field("NAME", 'C', 10)
                                .Record({"Rossi"})
                                .WriteTo(folder.Path() / "t.dbf");
  // The .mdx and a .cdx both lie beside the table. Only the production .mdx is read, and the .cdx
  // is named in a warning.
  TMdxBuilder().LanguageId(0x57).Tag({"BY_MDX", "NAME"}).WriteTo(folder.File("t.mdx"));
  TCdxBuilder().Tag(TCdxTag("BY_CDX", "NAME")).WriteTo(folder.File("T.cdx"));
  const test::TCliRun run = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"indexes\":[{\"name\":\"BY_MDX\""), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err,
            "varkelo-cli: warning: \"T.cdx\" lies beside the production index \"t.mdx\" and is "
            "neither read nor kept up to date.\n");

  // With t.mdx gone, T.cdx is read as the table's index without any warning.
  std::filesystem::remove(folder.File("t.mdx"));
  const test::TCliRun cdx = test::RunVarkeloCli(folder, {"info", table});
  EXPECT_EQ(cdx.ExitCode, 0) << cdx.Err;
  EXPECT_EQ(cdx.Err, "");
  EXPECT_NE(cdx.Out.find("\"indexes\":[{\"name\":\"BY_CDX\""), std::string::npos) << cdx.Out;
}

}  // namespace
}  // namespace varkelo
