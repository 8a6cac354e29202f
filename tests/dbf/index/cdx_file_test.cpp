// FoxPro compound index files at open, built byte by byte: the tags of a
// directory spread over several leaves, their keys, FOR clauses and options,
// compressed leaf keys, keys the compiler cannot build, the structural-index
// flag, and damaged or hostile files that leave the index unused with a
// warning, reading nothing outside what they hold and writing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/kinds/messages.h"
#include "dbf/dbf_table.h"
#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::Le16;
using test::Le32;
using test::TCdxBuilder;
using test::TCdxTag;
using test::TDbfBuilder;
using test::TTempFolder;

// Builds a FoxPro table of three records over NAME, QTY and BORN. `version` becomes the table's
// version byte, and `flags` becomes its production-index byte. The last test reads that byte back
// as byte 28 of the file.
TDbfBuilder FoxTable(std::uint8_t version = 0x30, std::uint8_t flags = 0x01) {
  TDbfBuilder builder(version);
  builder.LanguageId(0x03)
      .ProductionIndex(flags)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 5)
      .Field("BORN", 'D', 8)
      .Record({"Rossi", "5", "20240101"})
      .Record({"Verdi", "0", ""})
      .Record({"Rossini", "7", "20230101"});
  return builder;
}

// Six tags over three directory leaves; NAME's keys over two leaves.
TCdxBuilder SixTags() {
  // Two tag names per directory leaf spread the six tags over three directory leaves. The tags are
  // added in name order, which is the order the first test expects them back in.
  TCdxBuilder cdx;
  cdx.NamesPerDirectoryLeaf(2)
      .Tag(TCdxTag("BORN", "DTOS(BORN)").AsDescending().WithKeyLength(8))
      .Tag(TCdxTag("CONTACT", "UPPER(contact_type_id)"))
      .Tag(TCdxTag("NAME", "UPPER(NAME)").WithKeys({{"ROSSI", 1}, {"ROSSINI", 3}, {"VERDI", 2}}, 2))
      .Tag(TCdxTag("NAME_ID", "NAME").AsCandidate())
      .Tag(TCdxTag("POSITIVE", "STR(QTY,5)").WithFor("!DELETED() AND QTY > 0").WithKeyLength(5))
      .Tag(TCdxTag("UNIQUE", "ALLTRIM(NAME)").AsUnique());
  return cdx;
}

// The parts of an index definition these tests compare. The defaulted `==` lets EXPECT_EQ compare
// whole vectors.
struct TTagInfo {
  std::string Name;
  std::string Expression;
  std::string For;
  bool Descending;
  bool Unique;
  bool Compiled;
  bool operator==(const TTagInfo&) const = default;
};

// gtest calls this to print a TTagInfo when an expectation fails.
void PrintTo(const TTagInfo& tag, std::ostream* out) {
  *out << tag.Name << " " << tag.Expression << " FOR " << tag.For << (tag.Descending ? " desc" : "")
       << (tag.Unique ? " unique" : "") << (tag.Compiled ? "" : " not compiled");
}

// Collects only the definitions flagged Temporary, keeping their order. A candidate tag
// (ixPrimary) counts as unique, so NAME_ID is expected with Unique set.
std::vector<TTagInfo> Tags(const TDbfTable& table) {
  std::vector<TTagInfo> tags;
  for (const TDbfIndexDef& def : table.IndexDefs())
    if (def.Temporary)
      tags.push_back({def.IndexFile, def.SortField, def.ForExpression, def.Has(ixDescending),
                      def.Has(ixUnique) || def.Has(ixPrimary), def.KeyCompiled});
  return tags;
}

class CdxFiles : public ::testing::Test {
 protected:
  // Closes and clears first so one test can reopen the table case after case. Each case's warnings
  // are then its own. The damage handler is set before Open, so warnings raised while opening are
  // caught. `readOnly` defaults to true; tests that check CanModify pass false.
  void Open(const std::string& path, bool readOnly = true) {
    FTable.Close();
    FWarnings.clear();
    FTable.SetTableName(path);
    FTable.SetReadOnly(readOnly);
    FTable.OnIndexDamaged = [this](const std::string& message) { FWarnings.push_back(message); };
    FTable.Open();
  }

  TTempFolder FFolder;
  TDbfTable FTable;
  std::vector<std::string> FWarnings;
};

TEST_F(CdxFiles, TheTagsOfTheStructuralIndexBecomeIndexDefinitions) {
  const struct {
    std::uint8_t Version;
    const char* Table;
    const char* Index;
  } cases[] = {{0x30, "t.dbf", "T.CDX"}, {0xF5, "T.DBF", "t.cdx"}};
  // The two cases swap the letter case between table and index name, and use versions 0x30 and
  // 0xF5. The index must be found either way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    // A fresh folder per case, so files written for one case never meet the next.
    TTempFolder folder;
    const std::string path = FoxTable(c.Version).WriteTo(folder.Path() / c.Table);
    SixTags().WriteTo(folder.File(c.Index));
    Open(path);
    EXPECT_EQ(Tags(FTable),
              (std::vector<TTagInfo>{
                  {"BORN", "DTOS(BORN)", "", true, false, true},
                  {"CONTACT", "UPPER(contact_type_id)", "", false, false, false},
                  {"NAME", "UPPER(NAME)", "", false, false, true},
                  {"NAME_ID", "NAME", "", false, true, true},
                  // FoxPro's "!" is no operator of the compiler's: the FOR clause does not compile.
                  {"POSITIVE", "STR(QTY,5)", "!DELETED() AND QTY > 0", false, false, false},
                  {"UNIQUE", "ALLTRIM(NAME)", "", false, true, true}}));
    // Tags that do not compile are not damage: they raise no warning through OnIndexDamaged.
    EXPECT_TRUE(FWarnings.empty());
    const TIndexFile* cdx = FTable.DbfFile()->MdxFile();
    ASSERT_NE(cdx, nullptr);
    EXPECT_EQ(cdx->IndexVersion(), xFoxPro);
    EXPECT_EQ(cdx->UpdateMode(), umAll);
    // The name reported is the file's own spelling, not the table's.
    EXPECT_EQ(FTable.DbfFile()->ProductionIndexName(), c.Index);
    // Every tag resolves to the one compound file, and the lookup ignores letter case.
    EXPECT_EQ(FTable.DbfFile()->GetIndexByName("name_id"), cdx);
    // A tag whose key or FOR clause did not compile cannot be made the table's active index.
    EXPECT_THROW(FTable.SetIndexName("positive"), EDbfError);
    EXPECT_EQ(FTable.RecordCount(), 3);
    FTable.Close();
  }
}

TEST_F(CdxFiles, LeafKeysAreRebuiltFromTheirSharedAndTrailingBytes) {
  const std::string path = FoxTable().WriteTo(FFolder.Path() / "t.dbf");
  SixTags().WriteTo(FFolder.File("t.cdx"));
  Open(path);
  // The compound file is reached through a tag name; no tag's leaves are loaded yet, hence the
  // null first leaf below.
  auto* cdx = dynamic_cast<TCdxFile*>(FTable.DbfFile()->GetIndexByName("NAME"));
  ASSERT_NE(cdx, nullptr);
  EXPECT_EQ(cdx->FirstLeaf(), nullptr);
  cdx->SetIndexName("Name");
  // The key length is that of UPPER over the 10-character NAME field.
  EXPECT_EQ(cdx->KeyLength(), 10);
  EXPECT_TRUE(cdx->KeyCompiled());
  // ROSSINI shares five bytes with ROSSI and drops three trailing blanks.
  ASSERT_NE(cdx->FirstLeaf(), nullptr);
  // NAME holds two keys per leaf, so its first leaf has only ROSSI and ROSSINI; VERDI lies in the
  // second. Keys come back padded with blanks to the 10-byte key length.
  EXPECT_EQ(*cdx->FirstLeaf(), (std::vector<TCdxKey>{{"ROSSI     ", 1}, {"ROSSINI   ", 3}}));
  // On the file itself an uncompiled tag can still be selected; its expression stays readable.
  cdx->SetIndexName("CONTACT");
  EXPECT_FALSE(cdx->KeyCompiled());
  EXPECT_EQ(cdx->Expression(), "UPPER(contact_type_id)");
  cdx->SetIndexName("POSITIVE");
  EXPECT_EQ(cdx->ForExpression(), "!DELETED() AND QTY > 0");
  // POSITIVE was built without keys, so its first leaf exists but is empty.
  EXPECT_TRUE(cdx->FirstLeaf()->empty());
}

// Each of the first six tags is named by its own expression.
TEST_F(CdxFiles, KeysTheCompilerCannotBuildLeaveTheirTagsUncompiled) {
  const std::string path = FoxTable().WriteTo(FFolder.Path() / "t.dbf");
  TCdxBuilder cdx;
  for (const char* key :
       {"contact_type_id", "NOSUCH(NAME)", "(NAME", "NAME+QTY", "NAME", "DTOS(NAME)"})
    cdx.Tag(TCdxTag(key, key));
  cdx.Tag(TCdxTag("PADDED", "PADL(ALLTRIM(STR(QTY)),10,'0')+BINTOC(QTY)").WithKeyLength(14));
  cdx.Tag(TCdxTag("LONG", "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME"));
  cdx.Tag(TCdxTag("TOO_LONG", "PADR(NAME,241)"));
  cdx.WriteTo(FFolder.File("t.cdx"));
  Open(path);
  std::vector<bool> compiled;
  // The flags follow the tags in the order they were added. LONG's eleven 10-byte names make a
  // 110-byte key, which compiles. TOO_LONG pads to 241 bytes, which does not.
  for (const TTagInfo& tag : Tags(FTable)) compiled.push_back(tag.Compiled);
  // A FoxPro key may be 240 bytes long, not more.
  EXPECT_EQ(compiled,
            (std::vector<bool>{false, false, false, false, true, false, true, true, false}));
  // Keys that cannot be built are not damage, so no warning is raised.
  EXPECT_TRUE(FWarnings.empty());
}

TEST_F(CdxFiles, OnlyTheFlagAndAPresentFileMakeTheIndexRead) {
  // The .cdx stays beside the table through both cases; only the production-index byte decides
  // whether it is read.
  const std::string cdx = SixTags().WriteTo(FFolder.File("t.cdx"));
  const struct {
    const char* What;
    TDbfBuilder Table;
  } cases[] = {{"flag clear", FoxTable(0x30, 0x02)},
               {"a dBase table, flag clear", FoxTable(0x03, 0x00)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = c.Table.WriteTo(FFolder.Path() / "t.dbf");
    // Opened for writing, so CanModify reflects the index rather than read-only mode.
    Open(path, false);
    EXPECT_TRUE(Tags(FTable).empty());
    EXPECT_FALSE(FTable.DbfFile()->ProductionIndexPresent());
    EXPECT_TRUE(FTable.CanModify());
  }
  // With the file gone, the flag alone must not make the index read.
  std::filesystem::remove(cdx);
  const std::string path = FoxTable().WriteTo(FFolder.Path() / "t.dbf");
  // The table's bytes are kept so the check after Close can show that opening without its index
  // wrote nothing.
  const std::string before = TTempFolder::Read(path);
  Open(path, false);
  EXPECT_TRUE(Tags(FTable).empty());
  EXPECT_TRUE(FTable.CanModify());
  FTable.Close();
  EXPECT_EQ(TTempFolder::Read(path), before);
}

// Clipper-family tools flag their compound index in the dBase production
// index byte: with no .mdx there, the .cdx is the table's production index,
// read and protected as a FoxPro table's; an .mdx still comes first.
TEST_F(CdxFiles, DbaseTablesWithoutAnMdxTakeTheirCdx) {
  // The one note expected when a .cdx and an .mdx lie side by side.
  const std::string mdxBeside =
      "\"t.cdx\" lies beside the production index \"t.mdx\" and is neither "
      "read nor kept up to date.";
  const struct {
    const char* What;
    std::uint8_t Version;
    std::uint8_t LanguageId;
    std::vector<const char*> Files;
    const char* Index;
    std::vector<std::string> Notes;
  } cases[] = {
      {"dBase III, .cdx", 0x03, 0x00, {"t.cdx"}, "t.cdx", {}},
      {"dBase III with memo flag, .CDX", 0x83, 0x00, {"T.CDX"}, "T.CDX", {}},
      {"dBase IV, .cdx", 0x03, 0x57, {"t.cdx"}, "t.cdx", {}},
      {"both", 0x03, 0x57, {"t.cdx", "t.mdx"}, "t.mdx", {mdxBeside}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    TDbfBuilder table = FoxTable(c.Version, 0x01);
    table.LanguageId(c.LanguageId);
    const std::string path = table.WriteTo(folder.Path() / "t.dbf");
    // Each name is copied into a std::string so that ends_with can pick the builder by extension.
    for (const std::string file : c.Files) {
      if (file.ends_with("mdx"))
        test::TMdxBuilder()
            .LanguageId(c.LanguageId)
            .Tag({"NAME", "NAME"})
            .WriteTo(folder.File(file));
      else
        SixTags().WriteTo(folder.File(file));
    }
    Open(path, false);
    EXPECT_EQ(FTable.DbfFile()->ProductionIndexName(), c.Index);
    // The .mdx holds one tag, the .cdx six.
    EXPECT_EQ(Tags(FTable).size(), std::string(c.Index).ends_with("mdx") ? 1u : 6u);
    // A template with two %s slots, one for the tag and one for the unknown name. FormatMessage
    // fills them for the two .cdx tags that do not compile.
    const std::string uncompiled = "Tag \"%s\" of \"" + std::string(c.Index) +
                                   "\" is not compiled: Index based on unknown field \"%s\".";
    const std::vector<std::string> cdxNotes = {
        FormatMessage(uncompiled, {"CONTACT", "contact_type_id"}),
        FormatMessage(uncompiled, {"POSITIVE", "!"})};
    // When the .mdx wins, its note about the .cdx replaces the .cdx's own notes.
    EXPECT_EQ(FTable.DbfFile()->IndexNotes(), c.Notes.empty() ? cdxNotes : c.Notes);
    // The .cdx has tags this program cannot keep; the .mdx's tag it keeps.
    EXPECT_EQ(FTable.CanModify(), c.Notes.size() == 1);
    FTable.Close();
    // The flag stays: the other program's index is still announced.
    EXPECT_EQ(TTempFolder::Read(path)[28], '\x01');
  }
}

// An interior node with one entry whose child is `child`.
std::string InteriorNode(std::uint32_t child, int keyLength = 10) {
  // A 512-byte page. Bytes 0-1 hold attribute 0: neither root nor leaf. Bytes 2-3 give one key.
  // Eight 0xFF bytes mark both siblings as absent.
  std::string node(512, '\0');
  node.replace(0, 2, Le16(0));
  node.replace(2, 2, Le16(1));
  node.replace(4, 8, std::string(8, '\xFF'));
  // The entry starts at byte 12 with its key, then a 4-byte record number, then the child. For a
  // 10-byte key the child sits at 12 + 10 + 4 = 26.
  const auto at = static_cast<std::size_t>(12 + keyLength + 4);
  // The child offset is written big-endian: child 0x1400 gives bytes 00 00 14 00.
  for (int i = 0; i < 4; ++i)
    node[at + static_cast<std::size_t>(i)] = static_cast<char>(child >> (24 - 8 * i));
  return node;
}

TEST_F(CdxFiles, DamagedOrHostileFilesLeaveTheIndexUnusedWithAWarning) {
  const std::string path = FoxTable().WriteTo(FFolder.Path() / "t.dbf");
  const TCdxTag name = TCdxTag("NAME", "NAME").WithKeys({{"ROSSI", 1}, {"VERDI", 2}});
  const TCdxBuilder one = TCdxBuilder().Tag(name);
  // The offsets of the single tag's header and first leaf, which the cases below patch.
  const test::TCdxLayout oneLayout = one.Layout();
  const std::uint32_t tagHeader = oneLayout.Tags[0].Header;
  const std::uint32_t tagLeaf = oneLayout.Tags[0].Leaves[0];
  // With one tag name per directory leaf, two tags give a directory of two leaves under an
  // interior root. The loop and key-count cases need that interior node.
  const TCdxBuilder two = TCdxBuilder().NamesPerDirectoryLeaf(1).Tag(name).Tag(name);
  const test::TCdxLayout twoLayout = two.Layout();
  // The shape of `two` with a third tag, whose offsets a tag naming another's header needs.
  const test::TCdxLayout threeLayout = TCdxBuilder(two).Tag(name).Layout();
  // Cutting the file 100 bytes into the tag's leaf leaves that leaf's page running past the end of
  // the file.
  std::string cut = one.Build();
  cut.resize(tagLeaf + 100);
  // A chain of 40 interior nodes, each pointing to the next.
  TCdxBuilder deep = TCdxBuilder().Tag(name);
  const std::uint32_t end = static_cast<std::uint32_t>(one.Build().size());
  deep.Patch(tagHeader + test::kCdxRootAt, Le32(end));
  for (std::uint32_t i = 0; i < 40; ++i)
    deep.Patch(end + 512 * i, InteriorNode(end + 512 * (i + 1)));

  const char* outside = "a node or tag header outside the file or off a 512-byte page";
  const char* twice =
      "a node or tag header read twice (a loop, or a header pointing into another tree)";
  const char* leafEntries = "a leaf whose entries or keys do not fit the node";
  // Each case damages one part of an otherwise sound file. For example, 30 interior entries of 18
  // bytes exceed the node, and a leaf count of 600 cannot fit a 512-byte page. Each case expects
  // one named kind of damage.
  const struct {
    const char* What;
    std::string Bytes;
    const char* Damage;
  } cases[] = {
      {"a node offset outside the file",
       TCdxBuilder(one).Patch(tagHeader + test::kCdxRootAt, Le32(1 << 20)).Build(), outside},
      {"a node offset off a page",
       TCdxBuilder(one).Patch(tagHeader + test::kCdxRootAt, Le32(tagLeaf + 4)).Build(), outside},
      {"a file cut short", cut, outside},
      {"a loop between siblings",
       TCdxBuilder(two)
           .Patch(twoLayout.Directory.Leaves[1] + test::kCdxRightSiblingAt,
                  Le32(twoLayout.Directory.Leaves[0]))
           .Build(),
       twice},
      {"a key count that overflows a leaf",
       TCdxBuilder(one).Patch(tagLeaf + test::kCdxKeyCountAt, Le16(600)).Build(), leafEntries},
      {"a key count that overflows an interior node",
       TCdxBuilder(two).Patch(twoLayout.Directory.Root + test::kCdxKeyCountAt, Le16(30)).Build(),
       "an interior node whose key count does not fit the node"},
      {"an interior node without keys",
       TCdxBuilder(two).Patch(twoLayout.Directory.Root + test::kCdxKeyCountAt, Le16(0)).Build(),
       "an interior node whose key count does not fit the node"},
      {"a header pointing at the directory's header",
       TCdxBuilder().Tag(TCdxTag(name).NamingHeaderAt(0)).Build(), twice},
      {"a header pointing into the directory's tree",
       TCdxBuilder().Tag(TCdxTag(name).NamingHeaderAt(oneLayout.Directory.Root)).Build(), twice},
      {"two tags sharing one header",
       TCdxBuilder(two)
           .Tag(TCdxTag("OTHER", "NAME").NamingHeaderAt(threeLayout.Tags[0].Header))
           .Build(),
       twice},
      {"a tree deeper than any real one", deep.Build(), "a tree deeper than any real index"},
      {"leaf fields wider than their entries",
       TCdxBuilder(one).Patch(tagLeaf + 23, std::string(1, '\x09')).Build(), leafEntries},
      {"a header of another index kind",
       TCdxBuilder(one).Patch(tagHeader + test::kCdxOptionsAt, std::string(1, '\0')).Build(),
       "a tag header that is not one of a compact index"},
      {"a first header that is not a compound one",
       TCdxBuilder(one).Patch(test::kCdxOptionsAt, std::string(1, '\x20')).Build(),
       "a first header that is not that of a compound index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case overwrites t.cdx with its own bytes.
    const std::string cdx = FFolder.Write("t.cdx", c.Bytes);
    // The table is read before opening so the last check can show nothing in it was changed.
    const std::string table = TTempFolder::Read(path);
    Open(path, false);
    // A damaged index is not attached at all, yet the records stay readable.
    EXPECT_EQ(FTable.DbfFile()->MdxFile(), nullptr);
    EXPECT_TRUE(Tags(FTable).empty());
    EXPECT_EQ(FTable.RecordCount(), 3);
    // Exactly one warning per file, naming the kind of damage.
    EXPECT_EQ(FWarnings,
              (std::vector<std::string>{"Index file \"t.cdx\" is damaged and is not used: " +
                                        std::string(c.Damage) + "."}));
    // Still the application's index: its keys would go stale all the same.
    EXPECT_FALSE(FTable.CanModify());
    FTable.Close();
    // The damaged index is left byte for byte as it was.
    EXPECT_EQ(TTempFolder::Read(cdx), c.Bytes);
    EXPECT_EQ(TTempFolder::Read(path), table);
  }
}

}  // namespace
}  // namespace varkelo
