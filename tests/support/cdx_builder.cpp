/*
 * Lays out and writes a compound index image for tests. Layout places the directory tree at offset
 * 0 and each tag's tree right after the one before. Every tree is a 1024-byte header, its 512-byte
 * leaves and, when there are several leaves, an interior root behind them. Build uses that same
 * layout and names each tag in the directory by its header offset. It writes each tree through
 * WriteTree, which slices the keys into leaves built by Leaf and gathers each leaf's last key into
 * the interior node, and it applies the patches last. The setters only record settings, so offsets
 * from Layout hold for Build as long as the builder is not changed in between.
 */
#include "support/cdx_builder.h"

#include <algorithm>
#include <stdexcept>

#include "support/index_file_bytes.h"

namespace varkelo::test {

namespace {

constexpr std::uint32_t kNode = 512;
constexpr std::uint32_t kHeader = 1024;
// Marks a missing sibling link, and fills header bytes 4 to 7.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Directory keys are tag names, cut or blank-padded to this length.
constexpr int kDirectoryKeyLength = 10;

// Writes the most significant byte first into bytes that must already exist, so 0x01020304 becomes
// 01 02 03 04; interior entries store record numbers and leaf offsets this way.
void Put32BigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// The fewest bits, from 1 to 32, that hold the value: for 10, shifting by 1, 2 and 3 leaves 5, 2
// and 1 and shifting by 4 leaves 0, so 4 bits; for 0 it is 1.
int BitsFor(std::uint64_t value) {
  int bits = 1;
  while (bits < 32 && (value >> bits) != 0) ++bits;
  return bits;
}

// "AB" at length 4 gives "AB  "; longer keys lose their tail.
std::string Padded(const std::string& key, int keyLength) {
  std::string padded = key.substr(0, static_cast<std::size_t>(keyLength));
  padded.resize(static_cast<std::size_t>(keyLength), ' ');
  return padded;
}

// Rounds up, so 5 keys at 2 per leaf give 3 leaves; no keys or a non-positive limit give one leaf,
// so every tree has at least one node.
std::size_t LeafCount(std::size_t keys, int keysPerLeaf) {
  if (keysPerLeaf <= 0 || keys == 0) return 1;
  return (keys + static_cast<std::size_t>(keysPerLeaf) - 1) / static_cast<std::size_t>(keysPerLeaf);
}

// A header at `start`, then the leaves, then an interior root when there is more than one leaf.
TCdxTreeLayout TreeAt(std::uint32_t start, std::size_t keys, int keysPerLeaf) {
  TCdxTreeLayout layout;
  layout.Header = start;
  const std::size_t leaves = LeafCount(keys, keysPerLeaf);
  for (std::size_t i = 0; i < leaves; ++i)
    layout.Leaves.push_back(start + kHeader + static_cast<std::uint32_t>(i) * kNode);
  // From offset 0 with 3 leaves, the leaves lie at 1024, 1536 and 2048 and the root at 2560.
  layout.Root =
      leaves == 1 ? layout.Leaves[0] : start + kHeader + static_cast<std::uint32_t>(leaves) * kNode;
  return layout;
}

std::uint32_t EndOf(const TCdxTreeLayout& layout) {
  // Where the next tree's header goes: 2560 + 512 = 3072 in the example above.
  return std::max(layout.Root, layout.Leaves.back()) + kNode;
}

std::string TagHeader(std::uint32_t root, int keyLength, std::uint8_t options, bool descending,
                      const std::string& expression, const std::string& forExpression) {
  std::string header(kHeader, '\0');
  Put32(header, 0, root);
  Put32(header, 4, kNone);
  Put16(header, 12, static_cast<std::uint16_t>(keyLength));
  // 0x20 is always added and 0x08 only with a FOR expression, so Options need hold only the unique
  // and candidate bits.
  header[14] = static_cast<char>(options | 0x20 | (forExpression.empty() ? 0 : 0x08));
  header[15] = 1;
  Put16(header, 502, descending ? 1 : 0);
  Put16(header, 506, static_cast<std::uint16_t>(forExpression.size() + 1));
  Put16(header, 510, static_cast<std::uint16_t>(expression.size() + 1));
  header.replace(512, expression.size(), expression);
  // The FOR expression starts one byte after the key expression; that byte keeps the zero fill and
  // ends the key expression, which is why both lengths count one more byte. With "NAME" the length
  // is 5 and the FOR text starts at 517.
  header.replace(512 + expression.size() + 1, forExpression.size(), forExpression);
  return header;
}

// A compact leaf: each entry's record number, duplicate count and trailing
// count in as few whole bytes as hold them, the record number taking the
// spare bits; the stored key bytes packed backward from the node's end.
std::string Leaf(const std::vector<TCdxEntry>& keys, int keyLength, bool root, std::uint32_t left,
                 std::uint32_t right) {
  // The largest record number decides the record-number width that every entry in this leaf
  // shares.
  std::uint32_t highest = 0;
  for (const TCdxEntry& entry : keys) highest = std::max(highest, entry.RecNo);
  const int countBits = BitsFor(static_cast<std::uint64_t>(keyLength));
  int recNoBits = BitsFor(highest);
  const int entryBytes = (recNoBits + 2 * countBits + 7) / 8;
  // Widening to whole bytes gives the spare bits to the record number: at key length 10 each count
  // needs 4 bits, highest record 5 needs 3, 3 + 8 = 11 rounds to 2 bytes, and the record number
  // gets 16 - 8 = 8 bits.
  recNoBits = entryBytes * 8 - 2 * countBits;
  std::string node(kNode, '\0');
  // 2 for a leaf, 3 when the leaf is the tree's only node and so also its root.
  Put16(node, 0, static_cast<std::uint16_t>(2 + (root ? 1 : 0)));
  Put16(node, 2, static_cast<std::uint16_t>(keys.size()));
  Put32(node, 4, left);
  Put32(node, 8, right);
  // All ones over the record-number width, 0xFF for 8 bits; a width of 32 would overflow the
  // shift, so kNone is written.
  Put32(node, 14, recNoBits >= 32 ? kNone : (std::uint32_t{1} << recNoBits) - 1);
  node[18] = static_cast<char>((1 << countBits) - 1);
  node[19] = static_cast<char>((1 << countBits) - 1);
  node[20] = static_cast<char>(recNoBits);
  node[21] = static_cast<char>(countBits);
  node[22] = static_cast<char>(countBits);
  node[23] = static_cast<char>(entryBytes);
  // Key bytes fill downward from the node's end while entries grow upward from byte 24.
  std::size_t keysAt = kNode;
  std::string previous;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string key = Padded(keys[i].Key, keyLength);
    // For an all-blank key find_last_not_of gives npos, npos + 1 wraps to 0, and the whole key
    // counts as trailing, so nothing is stored.
    const std::size_t trailing = key.size() - (key.find_last_not_of(' ') + 1);
    std::size_t duplicate = 0;
    // Stops before the duplicate and trailing counts together reach the key length. With previous
    // "ABCD" and key "ABX" at length 10: trailing 7, duplicate 2, only "X" stored; the first key
    // has no previous, so duplicate 0.
    while (duplicate < previous.size() && duplicate + trailing < key.size() &&
           previous[duplicate] == key[duplicate])
      ++duplicate;
    const std::size_t stored = key.size() - duplicate - trailing;
    keysAt -= stored;
    // Throws once this key's bytes would reach the entry area, this key's own entry included.
    if (keysAt < 24 + (i + 1) * static_cast<std::size_t>(entryBytes))
      throw std::logic_error("cdx builder: keys do not fit a leaf");
    node.replace(keysAt, stored, key.substr(duplicate, stored));
    // Record 5, duplicate 2 and trailing 7 with 8 and 4 bits give 5 | 2 << 8 | 7 << 12 = 0x7205,
    // written low byte first as 05 72.
    const std::uint64_t fields = keys[i].RecNo |
                                 static_cast<std::uint64_t>(duplicate) << recNoBits |
                                 static_cast<std::uint64_t>(trailing) << (recNoBits + countBits);
    for (int b = 0; b < entryBytes; ++b)
      node[24 + i * static_cast<std::size_t>(entryBytes) + static_cast<std::size_t>(b)] =
          static_cast<char>(fields >> (8 * b));
    previous = key;
  }
  Put16(
      node, 12,
      static_cast<std::uint16_t>(keysAt - 24 - keys.size() * static_cast<std::size_t>(entryBytes)));
  return node;
}

// A header and the nodes of one tree, written where the layout puts them.
void WriteTree(std::string& file, const TCdxTreeLayout& layout, const std::vector<TCdxEntry>& keys,
               int keysPerLeaf, const std::string& header, int keyLength) {
  PutAt(file, layout.Header, header);
  const std::size_t leaves = layout.Leaves.size();
  // One leaf takes every key whatever keysPerLeaf says, 0 included; otherwise each leaf takes
  // keysPerLeaf keys and the last leaf takes the rest.
  const std::size_t perLeaf = leaves == 1 ? keys.size() : static_cast<std::size_t>(keysPerLeaf);
  // Filled in the loop for every tree but written only when there is more than one leaf.
  std::string interior(kNode, '\0');
  Put16(interior, 0, 1);
  Put16(interior, 2, static_cast<std::uint16_t>(leaves));
  Put32(interior, 4, kNone);
  Put32(interior, 8, kNone);
  for (std::size_t i = 0; i < leaves; ++i) {
    // Clamped to the key count, so a leaf past the last key gets an empty slice.
    const auto first =
        keys.begin() + static_cast<std::ptrdiff_t>(std::min(i * perLeaf, keys.size()));
    const auto last =
        keys.begin() + static_cast<std::ptrdiff_t>(std::min((i + 1) * perLeaf, keys.size()));
    const std::vector<TCdxEntry> part(first, last);
    const std::uint32_t left = i == 0 ? kNone : layout.Leaves[i - 1];
    const std::uint32_t right = i + 1 == leaves ? kNone : layout.Leaves[i + 1];
    PutAt(file, layout.Leaves[i], Leaf(part, keyLength, leaves == 1, left, right));
    // Interior entries start at 12 and take key length + 8 bytes: the padded key, then record
    // number and leaf offset, both big-endian; at length 10 entry i is at 12 + 18i.
    const std::size_t at = 12 + i * (static_cast<std::size_t>(keyLength) + 8);
    // Each leaf is named by its last key, the highest when keys come in key order; an empty leaf
    // gives a blank key and record 0.
    const TCdxEntry highest = part.empty() ? TCdxEntry{} : part.back();
    interior.replace(at, static_cast<std::size_t>(keyLength), Padded(highest.Key, keyLength));
    Put32BigEndian(interior, at + static_cast<std::size_t>(keyLength), highest.RecNo);
    Put32BigEndian(interior, at + static_cast<std::size_t>(keyLength) + 4, layout.Leaves[i]);
  }
  if (leaves > 1) PutAt(file, layout.Root, interior);
}

}  // namespace

TCdxTag& TCdxTag::WithFor(std::string forExpression) {
  ForExpression = std::move(forExpression);
  return *this;
}
TCdxTag& TCdxTag::AsUnique() {
  // OR-ed, so AsUnique and AsCandidate can both be set.
  Options |= 1;
  return *this;
}
TCdxTag& TCdxTag::AsCandidate() {
  Options |= 4;
  return *this;
}
TCdxTag& TCdxTag::AsDescending() {
  Descending = true;
  return *this;
}
TCdxTag& TCdxTag::WithKeyLength(int keyLength) {
  KeyLength = keyLength;
  return *this;
}
TCdxTag& TCdxTag::WithKeys(std::vector<TCdxEntry> keys, int keysPerLeaf) {
  Keys = std::move(keys);
  KeysPerLeaf = keysPerLeaf;
  return *this;
}
// Only the directory entry takes this offset; the tag's header is still written where Layout puts
// it.
TCdxTag& TCdxTag::NamingHeaderAt(std::uint32_t offset) {
  NamedHeaderOffset = offset;
  return *this;
}

TCdxBuilder& TCdxBuilder::Tag(const TCdxTag& tag) {
  FTags.push_back(tag);
  return *this;
}

TCdxBuilder& TCdxBuilder::NamesPerDirectoryLeaf(int names) {
  FNamesPerDirectoryLeaf = names;
  return *this;
}

TCdxBuilder& TCdxBuilder::Patch(std::uint32_t offset, const std::string& bytes) {
  // A second patch at the same offset replaces the first; Build applies them in ascending offset
  // order, so on overlap the higher offset wins.
  FPatches[offset] = bytes;
  return *this;
}

TCdxLayout TCdxBuilder::Layout() const {
  TCdxLayout layout;
  // Two tags with one leaf each: directory header 0, leaf 1024; first tag header 1536, leaf 2560;
  // second tag header 3072.
  layout.Directory = TreeAt(0, FTags.size(), FNamesPerDirectoryLeaf);
  std::uint32_t next = EndOf(layout.Directory);
  for (const TCdxTag& tag : FTags) {
    layout.Tags.push_back(TreeAt(next, tag.Keys.size(), tag.KeysPerLeaf));
    next = EndOf(layout.Tags.back());
  }
  return layout;
}

std::string TCdxBuilder::Build() const {
  const TCdxLayout layout = Layout();
  std::string file;
  std::vector<TCdxEntry> names;
  for (std::size_t i = 0; i < FTags.size(); ++i)
    names.push_back({FTags[i].Name, FTags[i].NamedHeaderOffset.value_or(layout.Tags[i].Header)});
  // Compact, compound and (as FoxPro writes it) bit 0x80.
  WriteTree(file, layout.Directory, names, FNamesPerDirectoryLeaf,
            TagHeader(layout.Directory.Root, kDirectoryKeyLength, 0xC0, false, "", ""),
            kDirectoryKeyLength);
  for (std::size_t i = 0; i < FTags.size(); ++i) {
    const TCdxTag& tag = FTags[i];
    WriteTree(file, layout.Tags[i], tag.Keys, tag.KeysPerLeaf,
              TagHeader(layout.Tags[i].Root, tag.KeyLength, tag.Options, tag.Descending,
                        tag.Expression, tag.ForExpression),
              tag.KeyLength);
  }
  // Last, so patches overwrite whatever the trees wrote.
  for (const auto& [offset, bytes] : FPatches) PutAt(file, offset, bytes);
  return file;
}

std::string TCdxBuilder::WriteTo(const std::string& path) const {
  return WriteIndexFile(path, Build());
}

}  // namespace varkelo::test
