/*
 * Builds an empty three-field table with its production index and replaces each tag's default
 * root, which is a leaf holding one key, with a leaf holding no keys.
 */
#include "support/indexed_table.h"

#include "support/dbf_builder.h"

namespace varkelo::test {

namespace {

// Each entry is a 4-byte block number plus the key, rounded up to a multiple of 4; a 10-byte key
// gives (10 + 4 + 3) / 4 * 4 = 16.
std::uint16_t EntryLength(std::uint16_t keyLength) {
  return static_cast<std::uint16_t>((keyLength + 4 + 3) / 4 * 4);
}

}  // namespace

TMdxTag SmallTag(std::string name, std::string expression, std::uint8_t flags, char keyType,
                 std::uint16_t keyLength, std::uint16_t maxKeys) {
  return TMdxTag(std::move(name), std::move(expression), flags, keyType, keyLength, std::nullopt,
                 std::nullopt, maxKeys);
}

std::string EmptyIndexedTable(const TTempFolder& folder, const std::vector<TMdxTag>& tags,
                              std::uint8_t languageId) {
  const std::string path = TDbfBuilder(0x03)
                               .LanguageId(languageId)
                               .ProductionIndex(1)
                               .Field("NAME", 'C', 10)
                               .Field("QTY", 'N', 5)
                               .Field("BORN", 'D', 8)
                               .WriteTo(folder.File("t.dbf"));
  TMdxBuilder mdx;
  mdx.LanguageId(languageId);
  // Page() pages are laid over the builder's default one-key root, so each tag's root ends up with
  // count 0.
  for (std::size_t i = 0; i < tags.size(); ++i) {
    mdx.Tag(tags[i]);
    mdx.Page(TMdxBuilder::RootBlockOf(static_cast<int>(i)),
             TMdxBuilder::PageWith(0, EntryLength(tags[i].KeyLength), {}));
  }
  mdx.WriteTo(folder.File("t.mdx"));
  return path;
}

}  // namespace varkelo::test
