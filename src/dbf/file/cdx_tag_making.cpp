/*
 * Adds a tag to, or removes one from, the compound index file that sits beside a table. Creating a
 * tag first opens the table to check that the name is free and that no index is stale. It then
 * computes the tag's header and its sorted entries from the records, and closes the table before
 * writing the index file on its own: the header at the next node-aligned offset, the tree beneath
 * it, and a directory entry that holds that offset. Dropping a tag looks the name up through the
 * opened table and then removes only its directory entry. In both functions the table lives in an
 * inner scope, so it is closed before the index file is opened raw.
 */
#include "dbf/file/cdx_tag_making.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/ascii_case.h"
#include "base/exceptions.h"
#include "base/same_text.h"
#include "data/kinds/messages.h"
#include "dbf/file/dbf_file.h"
#include "dbf/file/index_file_edits.h"
#include "dbf/index/cdx_keys.h"
#include "dbf/index/cdx_node.h"
#include "dbf/index/cdx_page_layout.h"
#include "dbf/index/cdx_page_store.h"
#include "dbf/index/cdx_tag_header.h"
#include "dbf/index/dbf_index_parser.h"
#include "dbf/index/index_tree_cursor.h"

namespace varkelo {

namespace {

// Node size as a signed 32-bit value, used both as the raw file's page size and to align new tag
// headers.
constexpr auto kNodeBytes = static_cast<std::int32_t>(kCdxNodeSize);

// Holds everything worked out while the table is open, so that the index file can be written after
// the table has been closed.
struct TNewCdxTag {
  TCdxTagHeader Header;
  TCdxKeyForm Form = cfCharacter;
  std::vector<TIndexEntry> Entries;
};

void OpenTable(TDbfFile& table, const std::string& path) {
  table.SetFileName(path);
  table.SetMode(pfReadWriteOpen);
  table.Open();
}

// Character keys as long as their text; a lone integer field in four bytes;
// other numbers and dates in eight.
std::int32_t KeyLengthOf(const TDbfIndexParser& key, const TTableFieldAccess& fields,
                         const std::string& expression) {
  switch (key.GetResultType()) {
    case etString:
      return key.KeyLength();
    case etInteger:
      // An integer key takes the four-byte form only when CdxKeyFormOf reports cfInteger for four
      // bytes; any other integer key falls back to eight bytes.
      return CdxKeyFormOf(key, fields, expression, 4) == cfInteger ? 4 : 8;
    default:
      return 8;
  }
}

// Parses the key, and the FOR expression when there is one, against the table's key fields, then
// fixes the key length and form, and finally collects the entries sorted by binary key comparison,
// reversed when the tag is descending.
TNewCdxTag ComputeTag(TDbfFile& table, const TTagDefinition& definition) {
  const TTableFieldAccess& fields = table.KeyFields();
  TDbfIndexParser key(fields);
  key.ParseExpression(definition.Key);
  TNewCdxTag tag;
  TCdxTagHeader& header = tag.Header;
  header.Root = kCdxNoNode;
  header.KeyLength = KeyLengthOf(key, fields, definition.Key);
  const std::optional<TCdxKeyForm> form =
      CdxKeyFormOf(key, fields, definition.Key, header.KeyLength);
  // Stops before any file is touched when no form fits or the length is outside
  // 1..kMaxCdxKeyLength, for example a character key longer than kMaxCdxKeyLength.
  if (!form || header.KeyLength < 1 || header.KeyLength > kMaxCdxKeyLength)
    throw EDbfError(FormatMessage(kKeyFormNotWritten, {definition.Key}));
  tag.Form = *form;
  header.Unique = definition.Unique;
  header.Candidate = definition.Distinct;
  header.Descending = definition.Descending;
  header.Expression = definition.Key;
  header.ForExpression = definition.For;
  std::unique_ptr<TDbfParser> forClause;
  if (!definition.For.empty()) {
    forClause = std::make_unique<TDbfParser>(fields);
    forClause->ParseExpression(definition.For);
  }
  // Receives a null filter when there is no FOR clause; forClause stays alive until SortedEntries
  // has returned.
  TCdxTagKeys keys(key, forClause.get(), *form, header.KeyLength);
  tag.Entries =
      SortedEntries(table, keys, TKeyOrder{CompareBinaryKeys, definition.Descending}, definition);
  return tag;
}

// The .cdx beside the table, in any letter case, or where a new one goes.
std::string CompoundIndexPath(const TDbfFile& table) {
  // When the table already has a compound index, its actual file name is reused, whatever its
  // letter case.
  if (const TIndexFile* index = table.MdxFile()) return index->FileName();
  const std::filesystem::path path(table.FileName());
  const std::string name = path.filename().string();
  // Upper case is used only when the name has no lowercase ASCII letter: "PEOPLE.DBF" gives
  // "PEOPLE.CDX" and "People.dbf" gives "People.cdx".
  const bool upper =
      std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return std::filesystem::path(path).replace_extension(upper ? ".CDX" : ".cdx").string();
}

// Upper-cases the name and pads it with spaces, or cuts it, to kCdxTagNameLength, matching the
// space fill of the directory layout; "name" becomes "NAME" followed by spaces.
std::string DirectoryKey(const std::string& name) {
  std::string key = AsciiUpperCase(name);
  key.resize(kCdxTagNameLength, ' ');
  return key;
}

// Undoes the directory padding by stripping trailing spaces and NULs, so that a stored key can be
// compared with a name as the user gave it.
std::string NameOf(std::string key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
  return key;
}

// The directory: a compact index whose keys are tag names and whose record
// numbers are the offsets of the tags' headers.
class TDirectory {
 public:
  // FLayout and FStore are declared before FTree, so both are built before the tree that refers to
  // them; the directory's header lives at offset 0.
  explicit TDirectory(TPagedFile& file)
      : FLayout(kCdxTagNameLength, ' '), FStore(file, 0), FTree(FLayout, FStore, TKeyOrder{}) {}
  TIndexTree& Tree() { return FTree; }

 private:
  TCdxPageLayout FLayout;
  TCdxPageStore FStore;
  TIndexTree FTree;
};

}  // namespace

void CreateCdxTag(const std::string& tablePath, const TTagDefinition& definition) {
  CheckTagName(definition.Name, kCdxTagNameLength);
  std::string cdxPath;
  TNewCdxTag tag;
  // Records whether the table already had a compound index; if it did not, the table's header is
  // linked to the new file at the end.
  bool linked = false;
  {
    TDbfFile table;
    OpenTable(table, tablePath);
    const TIndexFile* cdx = table.MdxFile();
    if (cdx != nullptr && cdx->IndexOf(definition.Name) >= 0)
      throw EDbfError(FormatMessage(kTagExists, {definition.Name}));
    // A stale index refuses the new tag before any key is computed.
    if (const std::string stale = table.StaleIndex(); !stale.empty())
      throw EDbfError(FormatMessage(kIndexNotKept, {stale}));
    tag = ComputeTag(table, definition);
    cdxPath = CompoundIndexPath(table);
    linked = cdx != nullptr;
  }
  // Checked after the table has closed, so that a .cdx found in any letter case counts as
  // existing.
  const bool fresh = !std::filesystem::exists(cdxPath);
  {
    TRawIndexFile file(cdxPath, kNodeBytes, fresh);
    // A new file first gets the directory header at offset 0: no root yet, name-length keys,
    // marked compound.
    if (fresh) {
      TCdxTagHeader directory;
      directory.Root = kCdxNoNode;
      directory.KeyLength = kCdxTagNameLength;
      directory.Compound = true;
      file.Put(0, WriteCdxTagHeader(directory));
    }
    const std::int64_t size = file.FileSize();
    // Rounds the file size up to a whole node: a file three nodes plus one byte long puts the new
    // header at the start of node four.
    const auto at = static_cast<std::uint32_t>((size + kNodeBytes - 1) / kNodeBytes * kNodeBytes);
    file.Put(at, WriteCdxTagHeader(tag.Header));
    // Character keys are padded with spaces; the other forms have no pad byte.
    TCdxPageLayout layout(tag.Header.KeyLength,
                          tag.Form == cfCharacter ? std::optional<char>(' ') : std::nullopt);
    TCdxPageStore store(file, at);
    TIndexTree(layout, store, TKeyOrder{CompareBinaryKeys, definition.Descending})
        .Build(tag.Entries);
    TDirectory directory(file);
    // The directory key is the padded tag name, and its record number is the offset of the tag's
    // header.
    directory.Tree().Insert({DirectoryKey(definition.Name), at, 0});
  }
  // Done only after the scope above has closed the raw file.
  if (!linked) LinkProductionIndex(tablePath);
}

void DropCdxTag(const std::string& tablePath, const std::string& name) {
  std::string cdxPath;
  {
    TDbfFile table;
    OpenTable(table, tablePath);
    const TIndexFile* cdx = table.MdxFile();
    // Only a tag the opened table lists can be dropped; the directory is read from the same file
    // name.
    if (cdx == nullptr || cdx->IndexOf(name) < 0)
      throw EDbfError(FormatMessage(kNoSuchTag, {name}));
    cdxPath = cdx->FileName();
  }
  TRawIndexFile file(cdxPath, kNodeBytes);
  TDirectory directory(file);
  TIndexTreeCursor walk(directory.Tree());
  // Walks the directory in key order and compares names case-insensitively once the padding is
  // stripped; the first match is removed and the function returns.
  for (bool more = walk.First(); more; more = walk.Next()) {
    if (!SameText(NameOf(walk.Current().Key), name)) continue;
    // The entry is copied before Remove changes the tree that the cursor walks.
    const TIndexEntry entry = walk.Current();
    directory.Tree().Remove(entry);
    return;
  }
  // Reached when the table listed the tag but no directory key matches it.
  throw EDbfError(FormatMessage(kNoSuchTag, {name}));
}

}  // namespace varkelo
