// Compact index nodes written and read back: leaves whose keys share leading
// bytes and drop trailing blanks, the widths and masks each leaf states for
// its record numbers, binary keys kept whole, interior nodes, and nodes whose
// keys do not fit.
#include "dbf/index/cdx_node_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/core/dbf_common.h"

namespace varkelo {
namespace {

TCdxNodeContents Leaf(std::vector<TCdxKey> keys) {
  TCdxNodeContents node;
  node.Keys = std::move(keys);
  return node;
}

TEST(CdxNodeWriter, LeavesReadBackWithTheirWidthsAndMasks) {
  const struct {
    const char* What;
    int KeyLength;
    std::vector<TCdxKey> Keys;
    std::optional<char> Pad;
    // Record number, duplicate and trailing bits; bytes per entry; free space.
    int RecNoBits, CountBits, EntryBytes, FreeSpace;
  } cases[] = {
      {"shared and trailing bytes",
       10,
       {{"ROSSI     ", 1}, {"ROSSINI   ", 3}, {"VERDI     ", 2}, {"VERDI     ", 7}},
       ' ',
       16,
       4,
       3,
       488 - 4 * 3 - (5 + 2 + 5 + 0)},
      {"a record number beyond 16 bits", 10, {{"A         ", 70000}}, ' ', 24, 4, 4, 483},
      {"the longest key",
       240,
       {{std::string(239, 'x') + " ", 1}, {std::string(240, 'x'), 2}},
       ' ',
       16,
       8,
       4,
       488 - 2 * 4 - 239 - 1},
      {"binary keys keep trailing bytes",
       4,
       {{std::string("\x80\x00\x00\x00", 4), 1}, {std::string("\x80\x00\x01\x20", 4), 2}},
       std::nullopt,
       18,
       3,
       3,
       488 - 2 * 3 - 4 - 2},
      {"no keys", 8, {}, ' ', 16, 4, 3, 488},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<TCdxNodeBytes> bytes = EncodeCdxNode(Leaf(c.Keys), c.KeyLength, c.Pad);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ((*bytes)[20], c.RecNoBits);
    EXPECT_EQ((*bytes)[21], c.CountBits);
    EXPECT_EQ((*bytes)[22], c.CountBits);
    EXPECT_EQ((*bytes)[23], c.EntryBytes);
    EXPECT_EQ(LoadU32LE(&(*bytes)[14]), (1u << c.RecNoBits) - 1);
    EXPECT_EQ((*bytes)[18], (1 << c.CountBits) - 1);
    EXPECT_EQ(LoadU16LE(&(*bytes)[12]), c.FreeSpace);
    const TCdxNode node(*bytes);
    EXPECT_TRUE(node.IsLeaf());
    EXPECT_EQ(node.LeafKeys(c.KeyLength, c.Pad.value_or(' ')), c.Keys);
  }
}

TEST(CdxNodeWriter, RootMarksSiblingsAndInteriorEntries) {
  TCdxNodeContents interior;
  interior.Leaf = false;
  interior.Root = true;
  interior.Left = 1024;
  interior.Keys = {{"ANNA      ", 5}, {"ZOE       ", 9}};
  interior.Children = {1536, 2048};
  const std::optional<TCdxNodeBytes> bytes = EncodeCdxNode(interior, 10, ' ');
  ASSERT_TRUE(bytes.has_value());
  const TCdxNode node(*bytes);
  EXPECT_FALSE(node.IsLeaf());
  EXPECT_EQ(LoadU16LE(&(*bytes)[0]), 1);
  EXPECT_EQ(node.KeyCount(), 2);
  EXPECT_EQ(node.LeftSibling(), 1024u);
  EXPECT_EQ(node.RightSibling(), kCdxNoNode);
  EXPECT_EQ(node.Child(0, 10), 1536u);
  EXPECT_EQ(node.Child(1, 10), 2048u);
  // Record numbers are big-endian behind the full key.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*bytes)[12]), 14),
            std::string("ANNA      \0\0\0\x05", 14));

  TCdxNodeContents leaf = Leaf({{"A", 1}});
  leaf.Root = true;
  leaf.Right = 512;
  const std::optional<TCdxNodeBytes> rootLeaf = EncodeCdxNode(leaf, 1, ' ');
  ASSERT_TRUE(rootLeaf.has_value());
  EXPECT_EQ(LoadU16LE(&(*rootLeaf)[0]), 3);
  EXPECT_EQ(TCdxNode(*rootLeaf).RightSibling(), 512u);
}

TEST(CdxNodeWriter, KeysThatDoNotFitGiveNoNode) {
  // 500 bytes for interior entries of 18 bytes: 27 fit, 28 do not.
  TCdxNodeContents interior;
  interior.Leaf = false;
  for (std::uint32_t i = 0; i < 28; ++i) {
    interior.Keys.push_back({std::string(10, static_cast<char>('A' + i)), i});
    interior.Children.push_back(512 * (i + 1));
  }
  EXPECT_FALSE(EncodeCdxNode(interior, 10, ' ').has_value());
  interior.Keys.pop_back();
  interior.Children.pop_back();
  EXPECT_TRUE(EncodeCdxNode(interior, 10, ' ').has_value());

  // Keys that share nothing: 488 bytes hold 37 entries of 3 + 10 bytes.
  std::vector<TCdxKey> keys;
  for (std::uint32_t i = 0; i < 38; ++i)
    keys.push_back({std::string(10, static_cast<char>('A' + i)), i});
  EXPECT_FALSE(EncodeCdxNode(Leaf(keys), 10, ' ').has_value());
  keys.pop_back();
  EXPECT_TRUE(EncodeCdxNode(Leaf(keys), 10, ' ').has_value());

  EXPECT_FALSE(EncodeCdxNode(Leaf({{"short", 1}}), 10, ' ').has_value());
}

}  // namespace
}  // namespace varkelo
