// Builds production index (.mdx) and single-index (.ndx) files byte by byte
// for tests: the 2048-byte file header with its tag table in the dBase IV or
// dBase 7 layout, one tag header and one leaf page per tag, and deliberate
// damage (counts, sizes and block numbers overridden, pages replaced).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varkelo::test {

struct TMdxTag {
  TMdxTag(std::string name, std::string expression, std::uint8_t flags = 0, char keyType = 'C',
          std::uint16_t keyLength = 10, std::optional<std::uint32_t> headerBlock = std::nullopt,
          std::optional<std::uint32_t> rootBlock = std::nullopt,
          std::optional<std::uint16_t> maxKeys = std::nullopt,
          std::optional<std::uint16_t> entryLength = std::nullopt)
      : Name(std::move(name)),
        Expression(std::move(expression)),
        Flags(flags),
        KeyType(keyType),
        KeyLength(keyLength),
        HeaderBlock(headerBlock),
        RootBlock(rootBlock),
        MaxKeys(maxKeys),
        EntryLength(entryLength) {}

  std::string Name;
  std::string Expression;
  // 0x08 descending, 0x40 unique, 0x20 distinct.
  std::uint8_t Flags = 0;
  char KeyType = 'C';
  std::uint16_t KeyLength = 10;
  // Overrides of what the builder computes.
  std::optional<std::uint32_t> HeaderBlock;
  std::optional<std::uint32_t> RootBlock;
  std::optional<std::uint16_t> MaxKeys;
  std::optional<std::uint16_t> EntryLength;
};

class TMdxBuilder {
 public:
  // Layout byte 3 is the dBase 7 tag layout, 2 the dBase IV one.
  explicit TMdxBuilder(bool dbase7 = false) : FDBase7(dbase7) {}

  TMdxBuilder& LanguageId(std::uint8_t id);
  TMdxBuilder& Tag(const TMdxTag& tag);
  TMdxBuilder& StoredTagCount(std::uint16_t count);
  TMdxBuilder& TagEntrySize(std::uint8_t size);
  // Replaces (or adds) the 1024 bytes at a block.
  TMdxBuilder& Page(std::uint32_t block, const std::string& bytes);

  // Tag i's header lies at block 4 + 4i, its root (a leaf with one entry) 2 blocks further.
  static std::uint32_t HeaderBlockOf(int tag) { return 4 + 4 * static_cast<std::uint32_t>(tag); }
  static std::uint32_t RootBlockOf(int tag) { return HeaderBlockOf(tag) + 2; }
  // A page whose entry count is `count` and whose entries of `entryLength`
  // bytes start with the given block numbers.
  static std::string PageWith(std::uint16_t count, std::uint16_t entryLength,
                              const std::vector<std::uint32_t>& blocks);

  std::string Build() const;
  std::string WriteTo(const std::string& path) const;

 private:
  bool FDBase7;
  std::uint8_t FLanguageId = 0;
  std::vector<TMdxTag> FTags;
  std::optional<std::uint16_t> FStoredTagCount;
  std::optional<std::uint8_t> FTagEntrySize;
  std::map<std::uint32_t, std::string> FPages;
};

// A single-index file: 512-byte header (root block at 0, key length at 12,
// maximum keys at 14, entry length at 18, expression at 24) and an empty root.
std::string NdxFile(const std::string& expression, std::uint16_t keyLength = 10);

}  // namespace varkelo::test
