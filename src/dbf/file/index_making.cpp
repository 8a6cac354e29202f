/*
 * Adds and drops dBase tags and checks or rebuilds a table's indexes. A new tag's entries are
 * computed first with the table open (ComputeTag); its header page and directory entry then go
 * into the index through a TRawIndexFile, and last the table is opened again so the tree is built
 * through the table's own index object. FoxPro tables and dBase tables with a structural .cdx go
 * to the .cdx functions instead. Checking and rebuilding open the table with its .mdx and the
 * named single-index files and go through index_check.
 */
#include "dbf/file/index_making.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/file_lookup.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"
#include "dbf/file/cdx_tag_making.h"
#include "dbf/file/dbf_file.h"
#include "dbf/file/dbf_header_layout.h"
#include "dbf/file/index_file_edits.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/dbase_tag_keys.h"
#include "dbf/index/dbf_index_parser.h"
#include "dbf/index/mdx_tag_table.h"
#include "dbf/index/sort_order.h"

namespace varkelo {

namespace {

constexpr std::int64_t kBlock = 512;
constexpr std::int32_t kMdxPage = 1024;
constexpr std::int32_t kNdxPage = 512;
constexpr std::size_t kTagCountAt = 28;
constexpr std::size_t kNextBlockAt = 40;
constexpr std::uint8_t kDescendingFlag = 0x08;
constexpr std::uint8_t kUniqueFlag = 0x40;
constexpr std::uint8_t kDistinctFlag = 0x20;
constexpr std::uint8_t kFieldKeyFormat = 0x10;
constexpr std::size_t kExpressionAt = 24;
constexpr std::size_t kForExpressionAt = 244;
constexpr std::size_t kExpressionRoom = 219;
constexpr std::size_t kNdxNumericAt = 16;

// What a new tag's key is, and the entries it holds, sorted.
struct TNewTag {
  char KeyType = 'C';
  TDbaseKeyForm Form = kfCharacter;
  std::int32_t KeyLength = 0;
  bool FieldKey = false;
  std::vector<TIndexEntry> Entries;
};

void OpenTable(TDbfFile& table, const std::string& path) {
  table.SetFileName(path);
  table.SetMode(pfReadWriteOpen);
  table.Open();
  if (!IsDbaseFamily(table.DbfVersion())) throw EDbfError(kNotDbaseTable);
}

// A FoxPro table, or a dBase table whose production index is a structural .cdx.
bool KeepsCompoundIndex(const std::string& path) {
  TDbfFile table;
  table.SetFileName(path);
  table.SetMode(pfReadOnly);
  table.Open();
  // A table outside the dBase family always counts; a dBase table counts when its production index
  // object is a TCdxFile.
  return !IsDbaseFamily(table.DbfVersion()) ||
         dynamic_cast<const TCdxFile*>(table.MdxFile()) != nullptr;
}

TNewTag ComputeTag(TDbfFile& table, const TTagDefinition& definition, bool production) {
  TNewTag tag;
  TDbfIndexParser key(table);
  key.ParseExpression(definition.Key);
  // A key that is a plain field rather than an expression is flagged with kFieldKeyFormat in the
  // header and directory entry.
  tag.FieldKey = !key.IsExpression();
  switch (key.GetResultType()) {
    case etString:
    case etBoolean:
      // Text and logical keys take the compiled length, at least 1 byte.
      tag.KeyLength = std::max(key.KeyLength(), 1);
      break;
    case etDateTime:
      tag.KeyType = 'D';
      tag.Form = kfDouble;
      tag.KeyLength = kDoubleKeyLength;
      break;
    default:
      tag.KeyType = 'N';
      // Numbers get decimal keys in an .mdx and double keys in a single-index file; dates get
      // double keys in both.
      tag.Form = production ? kfDecimal : kfDouble;
      tag.KeyLength = production ? kDecimalKeyLength : kDoubleKeyLength;
      break;
  }
  std::unique_ptr<TDbfParser> forClause;
  if (!definition.For.empty()) {
    forClause = std::make_unique<TDbfParser>(table);
    forClause->ParseExpression(definition.For);
  }
  TDbaseTagKeys keys(key, forClause.get(), tag.Form, tag.KeyLength);
  const TKeyOrder order{tag.Form == kfCharacter ? CompareBinaryKeys
                        : tag.Form == kfDecimal ? CompareDecimalKeys
                                                : CompareDoubleKeys,
                        definition.Descending};
  tag.Entries = SortedEntries(table, keys, order, definition);
  return tag;
}

void PutText(std::vector<std::uint8_t>& page, std::size_t at, const std::string& text) {
  // Texts longer than kExpressionRoom (219) bytes are cut; the page is zero-filled, so shorter
  // ones end in zeros.
  std::copy_n(text.begin(), std::min(text.size(), kExpressionRoom),
              page.begin() + static_cast<std::ptrdiff_t>(at));
}

// A tag header: no root yet (the build gives it one), flags, key type and sizes, expressions.
std::vector<std::uint8_t> TagHeader(const TTagDefinition& definition, const TNewTag& tag,
                                    bool production) {
  const std::int32_t pageBytes = production ? kMdxPage : kNdxPage;
  const std::int32_t entryHeader = production ? 4 : 8;
  const std::int32_t pageHeader = production ? 8 : 4;
  // Each entry is its key plus its entry header, rounded up to 4: an .mdx key of 10 gives (10 + 4
  // + 3) / 4 * 4 = 16 bytes and (1024 - 8) / 16 = 63 entries a page; a single-index key of 8 gives
  // (8 + 8 + 3) / 4 * 4 = 16 and (512 - 4) / 16 = 31.
  const std::int32_t entryLength = (tag.KeyLength + entryHeader + 3) / 4 * 4;
  std::vector<std::uint8_t> page(static_cast<std::size_t>(pageBytes), 0);
  if (production) {
    std::uint8_t flags = tag.FieldKey ? kFieldKeyFormat : 0;
    if (definition.Descending) flags |= kDescendingFlag;
    if (definition.Unique) flags |= kUniqueFlag;
    if (definition.Distinct) flags |= kDistinctFlag;
    page[8] = flags;
    page[9] = static_cast<std::uint8_t>(tag.KeyType);
    PutText(page, kForExpressionAt, definition.For);
  } else {
    StoreU32LE(&page[4], 1);
    StoreU16LE(&page[kNdxNumericAt], tag.Form == kfCharacter ? 0 : 1);
  }
  StoreU16LE(&page[12], static_cast<std::uint16_t>(tag.KeyLength));
  StoreU16LE(&page[14], static_cast<std::uint16_t>((pageBytes - pageHeader) / entryLength));
  StoreU16LE(&page[18], static_cast<std::uint16_t>(entryLength));
  PutText(page, kExpressionAt, definition.Key);
  return page;
}

// The .mdx beside the table, in any letter case, or where a new one goes.
std::string ProductionIndexPath(const TDbfFile& table) {
  const std::filesystem::path path(table.FileName());
  const std::string name = path.filename().string();
  // Upper case is chosen when the name has no lower-case ASCII letter: "ORDERS.DBF" wants
  // "ORDERS.MDX", "orders.dbf" wants "orders.mdx"; an existing file of any letter case is taken
  // first.
  const bool upper =
      std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const std::string wanted =
      std::filesystem::path(path).replace_extension(upper ? ".MDX" : ".mdx").string();
  return FindFileIgnoringCase(wanted).value_or(wanted);
}

// Before anything is written: the index the tag goes into must be one edits keep.
void CheckKept(const TDbfFile& table) {
  // Called before anything is written, so a stale index or an unknown collation stops the edit
  // with the files unchanged.
  if (const std::string stale = table.StaleIndex(); !stale.empty())
    throw EDbfError(FormatMessage(kIndexNotKept, {stale}));
  if (GetCollationTable(table.FileLangId()) == UNKNOWN_COLLATION)
    throw EDbfError(FormatMessage(kIndexNotKept, {CollationName(table.FileLangId())}));
}

}  // namespace

void CreateTag(const std::string& tablePath, const TTagDefinition& definition) {
  if (KeepsCompoundIndex(tablePath)) {
    CreateCdxTag(tablePath, definition);
    return;
  }
  std::string mdxPath;
  TNewTag tag;
  bool dbase7 = false;
  std::uint8_t languageId = 0;
  {
    TDbfFile table;
    OpenTable(table, tablePath);
    dbase7 = table.DbfVersion() == xBaseVII;
    // Tag names may be 32 characters in dBase 7 and 10 otherwise; a name already in the .mdx is
    // refused.
    CheckTagName(definition.Name, dbase7 ? 32 : 10);
    if (table.MdxFile() != nullptr && table.MdxFile()->IndexOf(definition.Name) >= 0)
      throw EDbfError(FormatMessage(kTagExists, {definition.Name}));
    CheckKept(table);
    // The entries are computed before the .mdx is touched, so a key violation or a bad expression
    // leaves no tag header behind.
    tag = ComputeTag(table, definition, true);
    mdxPath = ProductionIndexPath(table);
    languageId = table.FileLangId();
  }
  if (!std::filesystem::exists(mdxPath)) {
    TRawIndexFile created(mdxPath, kMdxPage, true);
    const std::string header =
        NewMdxHeader(dbase7, std::filesystem::path(tablePath).stem().string(), languageId);
    created.Put(0, std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
  }
  {
    TRawIndexFile file(mdxPath, kMdxPage);
    std::vector<std::uint8_t> header(kMdxHeaderBytes, 0);
    file.ReadBlock(header.data(), header.size(), 0);
    if (LoadU16LE(&header[kTagCountAt]) >= kMaxTags) throw EDbfError(kTooManyTags);
    const std::int64_t size = std::max<std::int64_t>(file.FileSize(), kMdxHeaderBytes);
    // The tag header goes at the header's next free block or past the file's end, whichever is
    // later: a 2560-byte file with next block 4 gives (2560 + 511) / 512 = 5, so offset 2560, and
    // the next free block becomes 7, the 1024-byte page taking two 512-byte blocks.
    const auto block = std::max(LoadU32LE(&header[kNextBlockAt]),
                                static_cast<std::uint32_t>((size + kBlock - 1) / kBlock));
    file.Put(block * kBlock, TagHeader(definition, tag, true));
    AppendTagEntry(header, {definition.Name, block,
                            tag.FieldKey ? kFieldKeyFormat : std::uint8_t{0}, tag.KeyType});
    StoreU32LE(&header[kNextBlockAt], block + 2);
    file.Put(0, header);
  }
  TDbfFile table;
  OpenTable(table, tablePath);
  // A table whose header did not link a production index is closed, linked and opened again, so
  // the .mdx opens with it.
  if (table.MdxFile() == nullptr) {
    table.Close();
    LinkProductionIndex(tablePath);
    OpenTable(table, tablePath);
  }
  TIndexFile& index = IndexNamed(table, mdxPath);
  BuildTag(index, index.IndexOf(definition.Name), tag.Entries);
}

void CreateSingleIndex(const std::string& tablePath, const std::string& indexPath,
                       const TTagDefinition& definition) {
  TNewTag tag;
  {
    TDbfFile table;
    OpenTable(table, tablePath);
    CheckKept(table);
    tag = ComputeTag(table, definition, false);
  }
  {
    // The new file's only tag, number 0, gets its header here and its tree once the table opens
    // the file.
    TRawIndexFile file(indexPath, kMdxPage, true);
    file.Put(0, TagHeader(definition, tag, false));
  }
  TDbfFile table;
  OpenTable(table, tablePath);
  table.OpenIndex(indexPath);
  BuildTag(IndexNamed(table, indexPath), 0, tag.Entries);
}

void DropTag(const std::string& tablePath, const std::string& name) {
  if (KeepsCompoundIndex(tablePath)) {
    DropCdxTag(tablePath, name);
    return;
  }
  TDbfFile table;
  OpenTable(table, tablePath);
  TIndexFile* index =
      table.MdxFile() == nullptr ? nullptr : &IndexNamed(table, table.MdxFile()->FileName());
  // A table without a production index, or a name the index does not hold, raises kNoSuchTag.
  const int tag = index == nullptr ? -1 : index->IndexOf(name);
  if (tag < 0) throw EDbfError(FormatMessage(kNoSuchTag, {name}));
  // The tree is cleared while the table has the index open; a tag the index cannot keep skips this
  // and only loses its directory entry.
  if (TTagUpkeep* upkeep = index->Upkeep(tag)) {
    index->BeginUpdate();
    try {
      upkeep->Tree().Clear();
    } catch (...) {
      index->EndUpdate();
      throw;
    }
    index->EndUpdate();
  }
  // The path is taken before the table closes; the directory entry is then removed through the raw
  // file.
  const std::string path = index->FileName();
  table.Close();
  TRawIndexFile file(path, kMdxPage);
  std::vector<std::uint8_t> header(kMdxHeaderBytes, 0);
  file.ReadBlock(header.data(), header.size(), 0);
  RemoveTagEntry(header, tag);
  file.Put(0, header);
}

namespace {

// Opens the table and the single-index files named; damage found at open is
// kept in `damage` (the first) instead of leaving the file out in silence.
void OpenWithIndexes(TDbfFile& table, const std::string& tablePath,
                     const std::vector<std::string>& singleIndexes, TPagedFileMode mode,
                     std::string& damage) {
  table.SetFileName(tablePath);
  table.SetMode(mode);
  table.SetOnIndexDamaged([&damage](const std::string& message) {
    // Only the first damage message is kept.
    if (damage.empty()) damage = message;
  });
  table.Open();
  for (const std::string& path : singleIndexes) table.OpenIndex(path);
}

void CheckAllKept(const TDbfFile& table) {
  if (const std::string stale = table.StaleIndex(); !stale.empty())
    throw EDbfError(FormatMessage(kIndexNotChecked, {stale}));
}

}  // namespace

TIndexCheckResult CheckTableIndexes(const std::string& tablePath,
                                    const std::vector<std::string>& singleIndexes) {
  TDbfFile table;
  std::string damage;
  OpenWithIndexes(table, tablePath, singleIndexes, pfReadOnly, damage);
  // A file damaged at open is reported under the production index's name with record 0, before any
  // tag is compared.
  if (!damage.empty()) return {false, table.ProductionIndexName(), 0, damage};
  CheckAllKept(table);
  for (const auto& index : table.IndexFiles())
    if (TIndexCheckResult result = CheckIndexFile(table, *index); !result.Right) return result;
  return {};
}

void RebuildTableIndexes(const std::string& tablePath,
                         const std::vector<std::string>& singleIndexes) {
  TDbfFile table;
  std::string damage;
  OpenWithIndexes(table, tablePath, singleIndexes, pfReadWriteOpen, damage);
  // Rebuilding opens the table read-write and raises the damage as its error instead of rebuilding
  // a damaged file.
  if (!damage.empty()) throw EDbfError(damage);
  CheckAllKept(table);
  for (const auto& index : table.IndexFiles()) RebuildIndexFile(table, *index);
}

}  // namespace varkelo
