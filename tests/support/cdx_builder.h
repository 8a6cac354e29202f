// Builds FoxPro compound index (.cdx) files byte by byte for tests: the
// directory tag, whose keys are the tag names and whose record numbers are
// the offsets of the tags' headers, and one header and key tree per tag. Keys
// are stored as FoxPro stores them in compact leaves (bytes shared with the
// previous key and trailing blanks left out, the counts in bit fields); more
// keys than a leaf is given make several leaves, linked as siblings, under an
// interior root. Damage is put in afterwards with Patch, at offsets that
// Layout tells.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varkelo::test {

struct TCdxEntry {
  std::string Key;
  std::uint32_t RecNo = 0;
};

struct TCdxTag {
  TCdxTag(std::string name, std::string expression)
      : Name(std::move(name)), Expression(std::move(expression)) {}
  TCdxTag& WithFor(std::string forExpression);
  TCdxTag& AsUnique();
  TCdxTag& AsCandidate();
  TCdxTag& AsDescending();
  TCdxTag& WithKeyLength(int keyLength);
  TCdxTag& WithKeys(std::vector<TCdxEntry> keys, int keysPerLeaf = 0);
  TCdxTag& NamingHeaderAt(std::uint32_t offset);

  std::string Name;
  std::string Expression;
  std::string ForExpression;
  // 1 unique, 4 candidate; the FOR and compact options are added.
  std::uint8_t Options = 0;
  bool Descending = false;
  int KeyLength = 10;
  // In key order; each blank-padded to the key length.
  std::vector<TCdxEntry> Keys;
  // At most this many keys in a leaf; 0 puts them all in one.
  int KeysPerLeaf = 0;
  // The header offset the directory names, instead of the tag's own.
  std::optional<std::uint32_t> NamedHeaderOffset;
};

// Where the nodes and headers of a build lie.
struct TCdxTreeLayout {
  std::uint32_t Header = 0;
  std::uint32_t Root = 0;
  std::vector<std::uint32_t> Leaves;
};
struct TCdxLayout {
  TCdxTreeLayout Directory;
  std::vector<TCdxTreeLayout> Tags;
};

// Byte offsets inside a node and a tag header, for damage.
inline constexpr std::uint32_t kCdxKeyCountAt = 2;
inline constexpr std::uint32_t kCdxRightSiblingAt = 8;
inline constexpr std::uint32_t kCdxRootAt = 0;
inline constexpr std::uint32_t kCdxOptionsAt = 14;

class TCdxBuilder {
 public:
  TCdxBuilder& Tag(const TCdxTag& tag);
  // At most this many tag names in a directory leaf; 0 puts them all in one.
  TCdxBuilder& NamesPerDirectoryLeaf(int names);
  // Puts the bytes at the offset once everything else is built.
  TCdxBuilder& Patch(std::uint32_t offset, const std::string& bytes);

  TCdxLayout Layout() const;
  std::string Build() const;
  std::string WriteTo(const std::string& path) const;

 private:
  std::vector<TCdxTag> FTags;
  int FNamesPerDirectoryLeaf = 0;
  std::map<std::uint32_t, std::string> FPatches;
};

}  // namespace varkelo::test
