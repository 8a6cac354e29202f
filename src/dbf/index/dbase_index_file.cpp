/*
 * Opens a production (.mdx) or single (.ndx) index file, chosen by the file name's extension. It
 * prepares each tag for reading and, when it can, for upkeep. Each tag's header bytes, root page
 * and first-key leaf live in one slot of the 47-entry arrays. ReadIndexes resets the repair and
 * sort-problem state, opens the file in one of the two layouts, then calls SetUpUpkeep.
 * SetUpUpkeep builds a layout, page store, tree and key source per tag, in tag order. BeginUpdate
 * takes the header page's lock and refreshes every store before changes, and EndUpdate releases
 * it.
 */
#include "dbf/index/dbase_index_file.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "base/same_text.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"
#include "dbf/expr/table_field_access.h"
#include "dbf/index/dbase_tag_keys.h"
#include "dbf/index/mdx_page_layout.h"
#include "dbf/index/ndx_page_layout.h"

namespace varkelo {

namespace {

constexpr std::int32_t kMdxFileHeaderSize = 2048;
constexpr std::int32_t kNdxFileHeaderSize = 512;
constexpr std::int32_t kMdxPageSize = 1024;
constexpr std::int32_t kNdxPageSize = 512;
constexpr std::int32_t kMdxEntryHeaderSize = 4;
constexpr std::int32_t kNdxEntryHeaderSize = 8;
constexpr std::int32_t kMdxPageHeaderSize = 8;
constexpr std::int32_t kNdxPageHeaderSize = 4;
constexpr std::int32_t kTagTableAt = 512;
// Tag headers lie behind the file header.
constexpr std::uint32_t kFirstTagHeaderBlock = kMdxFileHeaderSize / kIndexBlockSize;

constexpr std::size_t kLayoutAt = 0;
constexpr std::size_t kTagSizeAt = 26;
constexpr std::size_t kTagCountAt = 28;
constexpr std::size_t kLanguageIdAt = 31;
constexpr std::uint8_t kDBase7Layout = 3;

// Tag header.
constexpr std::size_t kRootBlockAt = 0;
constexpr std::size_t kFlagsAt = 8;
constexpr std::size_t kKeyLengthAt = 12;
constexpr std::size_t kMaxKeysAt = 14;
constexpr std::size_t kEntryLengthAt = 18;
constexpr std::size_t kExpressionAt = 24;
constexpr std::size_t kExpressionSize = 220;
// The FOR clause follows the key expression's room.
constexpr std::size_t kForExpressionAt = kExpressionAt + kExpressionSize;
constexpr std::size_t kKeyTypeAt = 9;
constexpr std::size_t kNdxNumericAt = 16;
constexpr std::uint8_t kDescendingFlag = 0x08;
constexpr std::uint8_t kUniqueFlag = 0x40;
constexpr std::uint8_t kDistinctFlag = 0x20;

// A tree of pages holding at least two keys each needs at most 32 levels
// for every record number there is; a deeper chain is damaged.
constexpr int kMaxDepth = 32;

constexpr char kTooManyTags[] = "more than 47 tags";
constexpr char kTagTableOutside[] = "a tag table that does not fit the file header";
constexpr char kPagesUntrusted[] =
    "a tag whose header or pages lie outside the file, run past a page, loop or go too deep";

// A zero-ended text of at most 220 bytes. An offset past the header gives an empty string, and a
// text without a zero byte is cut at the room's end.
std::string TextAt(const std::vector<std::uint8_t>& header, std::size_t at) {
  if (at >= header.size()) return {};
  const auto* text = reinterpret_cast<const char*>(header.data() + at);
  const std::size_t room = std::min(kExpressionSize, header.size() - at);
  return std::string(text, std::find(text, text + room, '\0'));
}

std::string ExpressionOf(const std::vector<std::uint8_t>& header) {
  return TextAt(header, kExpressionAt);
}

constexpr char kNoSortTable[] =
    "its language driver %s sorts by a table this program does not have";
constexpr char kOtherDriver[] = "its language driver differs from the table's";
constexpr char kRepairedSizes[] = "a tag header with impossible key sizes";
constexpr char kForNotCompiled[] = "the FOR clause of tag \"%s\" does not compile: %s";
constexpr char kKeyNotCompiled[] = "the key of tag \"%s\" does not compile";
constexpr char kOddKeyLength[] = "tag \"%s\" has a key length its key type does not have";
constexpr char kIndexLocked[] = "Index file \"%s\" is locked by another program.";

}  // namespace

TDbaseIndexFile::TDbaseIndexFile(const TTableFieldAccess& table) : TIndexFile(table, xUnknown) {}

bool TDbaseIndexFile::IsProductionIndex() const {
  return SameText(std::filesystem::path(FileName()).extension().string(), ".MDX");
}

void TDbaseIndexFile::ReadIndexes() {
  FRepaired = false;
  FSortProblem.clear();
  if (IsProductionIndex())
    OpenProductionIndex();
  else
    OpenSingleIndex();
  SetUpUpkeep();
}

void TDbaseIndexFile::OpenProductionIndex() {
  FEntryHeaderSize = kMdxEntryHeaderSize;
  FPageHeaderSize = kMdxPageHeaderSize;
  SetHeaderSize(kMdxFileHeaderSize);
  SetRecordSize(kMdxPageSize);
  // Byte 0 of the file header picks the tag layout: 3 gives xBaseVII with TMdx7Tag, any other
  // value xBaseIV with TMdx4Tag.
  const bool dbase7 = Header()[kLayoutAt] == kDBase7Layout;
  SetIndexVersion(dbase7 ? xBaseVII : xBaseIV);
  if (dbase7) {
    FMdxTag = std::make_unique<TMdx7Tag>();
    // The spare tag object only checks tag-table entries in ReadTags, so FMdxTag keeps the entry
    // of the tag being read.
    FTempMdxTag = std::make_unique<TMdx7Tag>();
  } else {
    FMdxTag = std::make_unique<TMdx4Tag>();
    FTempMdxTag = std::make_unique<TMdx4Tag>();
  }
  // Every slot gets a zeroed page-sized buffer before any tag is read, so ReadTag can read a whole
  // page into it.
  for (auto& header : FIndexHeaders) header.assign(kMdxPageSize, 0);
  CheckSortOrder();
  // When CheckSortOrder keeps the file closed, no tag is read at all.
  if (!ForceClose()) ReadTags();
}

void TDbaseIndexFile::OpenSingleIndex() {
  SetIndexVersion(xBaseIII);
  SetSingleIndex(true);
  FEntryHeaderSize = kNdxEntryHeaderSize;
  FPageHeaderSize = kNdxPageHeaderSize;
  SetHeaderSize(kNdxFileHeaderSize);
  SetRecordSize(kNdxPageSize);
  // A single-index file keeps its only tag's header in the file header itself, copied into slot 0.
  FIndexHeaders[0].assign(Header().begin(), Header().end());
  FRoots[0] = std::make_unique<TNdxPage>();
  FLeaves[0] = std::make_unique<TNdxPage>();
  TIndexTagInfo& tag = Tags().emplace_back();
  tag.Expression = ExpressionOf(FIndexHeaders[0]);
  CompileTag(tag, kMaxIndexKeyLength);
  // Single-index files always use binary order; the language driver is not consulted.
  FCollation = BINARY_COLLATION;
  // Repair comes before FindFirstKey, which reads entry length and key count from the repaired
  // header.
  if (CheckHeaderIntegrity(FIndexHeaders[0])) FRepaired = true;
  FRoots[0]->Clear();
  // Unlike in ReadTag, the tag stays listed and its properties are taken even when its pages
  // cannot be trusted.
  if (!FindFirstKey(0)) MarkDamaged(kPagesUntrusted);
  TakeProperties(FIndexHeaders[0], tag);
  SetIndexName("");
}

void TDbaseIndexFile::CheckSortOrder() {
  const std::uint8_t tableId = Table().FileLangId();
  const std::uint8_t indexId = Header()[kLanguageIdAt];
  TLocaleError problem = leNone;
  FCollation = BINARY_COLLATION;
  // With a table driver set, an index driver of 0 or the same value takes the table's order, and
  // any other is a mismatch. With none, the index's driver decides; both 0 keeps binary.
  if (tableId != 0) {
    if (indexId == 0 || indexId == tableId)
      FCollation = GetCollationTable(tableId);
    else
      problem = leTableIndexMismatch;
  } else if (indexId != 0) {
    FCollation = GetCollationTable(indexId);
  }
  // A driver id that maps to no collation table counts as unknown.
  if (problem == leNone && FCollation == UNKNOWN_COLLATION) problem = leUnknown;
  FSortProblem.clear();
  if (problem == leNone) return;
  // Without a handler a sort order we have no table for leaves the index
  // read (its tags listed and walked) but never changed.
  TLocaleSolution solution = problem == leUnknown ? lsNoEdit : lsNotOpen;
  if (FOnLocaleError) FOnLocaleError(problem, solution);
  // The message follows the problem as the handler left it. An unknown order names the table's
  // driver, or the index's when the table has none.
  FSortProblem =
      problem == leUnknown
          ? FormatMessage(kNoSortTable, {CollationName(tableId != 0 ? tableId : indexId)})
          : kOtherDriver;
  // lsBinary switches to binary order but leaves FSortProblem set, so SetUpUpkeep still makes the
  // file not updatable.
  switch (solution) {
    case lsNotOpen:
      SetForceClose();
      break;
    case lsNoEdit:
      SetForceReadOnly();
      break;
    case lsBinary:
      FCollation = BINARY_COLLATION;
      break;
  }
}

bool TDbaseIndexFile::BlockInFile(std::uint32_t block) const {
  const std::int64_t size = FileSize();
  // Blocks count kIndexBlockSize units and a block is in the file when its first byte is. An empty
  // file, or a negative size, holds no block.
  return size > 0 && static_cast<std::int64_t>(block) * kIndexBlockSize < size;
}

void TDbaseIndexFile::ReadTags() {
  ReadHeader();
  FTagSize = Header()[kTagSizeAt];
  // Entries start one entry past offset 512: entry i lies at 512 + FTagSize * (i + 1).
  FTagOffset = kTagTableAt + FTagSize;
  const int count = LoadU16LE(&Header()[kTagCountAt]);
  // More than 47 tags would overrun the fixed per-tag arrays, so the file is marked damaged before
  // any entry is read.
  if (count > kMaxTags) {
    MarkDamaged(kTooManyTags);
    return;
  }
  // Every entry is checked with the spare tag object first. If any entry lies outside the header,
  // no tag is added to Tags().
  for (int i = 0; i < count; ++i)
    if (!FTempMdxTag->Read(Header(), static_cast<std::size_t>(FTagOffset + FTagSize * i))) {
      MarkDamaged(kTagTableOutside);
      return;
    }
  // Reading stops at the first tag whose pages fail; tags already read stay in Tags().
  for (int i = 0; i < count; ++i) {
    if (!ReadTag(i)) {
      MarkDamaged(kPagesUntrusted);
      return;
    }
  }
}

bool TDbaseIndexFile::ReadTag(int tag) {
  const auto slot = static_cast<std::size_t>(tag);
  FMdxTag->Read(Header(), static_cast<std::size_t>(FTagOffset + FTagSize * tag));
  const auto headerBlock = static_cast<std::uint32_t>(FMdxTag->HeaderPageNo());
  // A tag header must lie at or behind kFirstTagHeaderBlock, past the 2,048-byte file header, and
  // start inside the file.
  if (headerBlock < kFirstTagHeaderBlock || !BlockInFile(headerBlock)) return false;
  std::vector<std::uint8_t>& header = FIndexHeaders[slot];
  const std::size_t got = ReadBlock(header.data(), header.size(), headerBlock * kIndexBlockSize);
  // A header near the file's end reads short. The rest is zeroed so sizes and expressions parse
  // from defined bytes.
  std::fill(header.begin() + static_cast<std::ptrdiff_t>(got), header.end(), std::uint8_t{0});
  // Page objects are made once per slot and kept when the file is read again.
  if (!FRoots[slot]) {
    FRoots[slot] = std::make_unique<TMdxPage>();
    FLeaves[slot] = std::make_unique<TMdxPage>();
  }
  if (CheckHeaderIntegrity(header)) FRepaired = true;
  if (!FindFirstKey(tag)) return false;
  // The header block is kept only for a trusted tag; AddTagUpkeep bases that tag's page store on
  // it.
  FHeaderBlocks[slot] = headerBlock;
  TIndexTagInfo& info = Tags().emplace_back();
  info.Name = FMdxTag->TagName();
  info.Expression = ExpressionOf(header);
  info.ForExpression = TextAt(header, kForExpressionAt);
  CompileTag(info, kMaxIndexKeyLength);
  TakeProperties(header, info);
  return true;
}

bool TDbaseIndexFile::CheckHeaderIntegrity(std::vector<std::uint8_t>& header) const {
  const std::int64_t pageSize = RecordSize();
  std::int32_t keyLength = LoadU16LE(&header[kKeyLengthAt]);
  const std::int64_t maxKeys = LoadU16LE(&header[kMaxKeysAt]);
  const std::int64_t entryLength = LoadU16LE(&header[kEntryLengthAt]);
  // Sizes are kept when all entries fit the page. On a 1024-byte page, 50 keys of 20 bytes (1000)
  // pass, while 60 of 20 (1200) are rewritten.
  if (pageSize >= maxKeys * entryLength) return false;
  keyLength = std::min(keyLength, kMaxIndexKeyLength);
  // Entry length is key plus entry header, rounded up to four. On an .mdx a 10-byte key gives (10
  // + 4 + 3) / 4 * 4 = 16, and max keys (1024 - 8) / 16 = 63.
  const std::int32_t newEntryLength = (keyLength + FEntryHeaderSize + 3) / 4 * 4;
  const std::int64_t newMaxKeys = (pageSize - FPageHeaderSize) / newEntryLength;
  // Only the in-memory header changes. Returning true sets FRepaired, which keeps the file from
  // being updated.
  StoreU16LE(&header[kKeyLengthAt], static_cast<std::uint16_t>(keyLength));
  StoreU16LE(&header[kEntryLengthAt], static_cast<std::uint16_t>(newEntryLength));
  StoreU16LE(&header[kMaxKeysAt], static_cast<std::uint16_t>(newMaxKeys));
  return true;
}

bool TDbaseIndexFile::FindFirstKey(int tag) {
  const auto slot = static_cast<std::size_t>(tag);
  const std::vector<std::uint8_t>& header = FIndexHeaders[slot];
  const std::int32_t entryLength = LoadU16LE(&header[kEntryLengthAt]);
  const std::int64_t maxKeys = LoadU16LE(&header[kMaxKeysAt]);
  const std::uint32_t root = LoadU32LE(&header[kRootBlockAt]);
  TIndexPage& leaf = *FLeaves[slot];
  // Root block 0 is an empty tag: both pages are cleared and reading succeeds.
  if (root == 0) {
    FRoots[slot]->Clear();
    leaf.Clear();
    return true;
  }
  if (!BlockInFile(root)) return false;
  FRoots[slot]->Load(*this, static_cast<std::int32_t>(root));
  leaf.Load(*this, static_cast<std::int32_t>(root));
  // The root counts as visited, so a chain looping back to it or to any page on the way fails.
  std::unordered_set<std::uint32_t> visited{root};
  for (int depth = 0;; ++depth) {
    const std::int64_t count = leaf.EntryCount();
    // The last entry's block must be readable, showing the entry count fits the page before
    // anything else is used.
    if (count > 0 && !leaf.EntryBlock(count - 1, entryLength)) return false;
    // A page is inner when the slot after its last entry holds a nonzero block. A page with
    // maxKeys entries or more has no such slot and is taken as a leaf.
    const bool inner = count < maxKeys && leaf.EntryBlock(count, entryLength).value_or(0) != 0;
    if (!inner) return true;
    // The descent follows the first entry toward the first key; a zero block ends it at this page.
    const std::uint32_t child = leaf.EntryBlock(0, entryLength).value_or(0);
    if (child == 0) return true;
    // At most 32 descents below the root are followed; the one with depth 32 fails.
    if (!BlockInFile(child) || !visited.insert(child).second || depth >= kMaxDepth) return false;
    leaf.Load(*this, static_cast<std::int32_t>(child));
  }
}

void TDbaseIndexFile::TakeProperties(const std::vector<std::uint8_t>& header,
                                     TIndexTagInfo& tag) const {
  const std::uint8_t flags = header[kFlagsAt];
  tag.Descending = (flags & kDescendingFlag) != 0;
  // Distinct wins over unique: 2 distinct, 1 unique, 0 neither.
  tag.UniqueMode = (flags & kDistinctFlag) != 0 ? 2 : ((flags & kUniqueFlag) != 0 ? 1 : 0);
  tag.KeyLength = LoadU16LE(&header[kKeyLengthAt]);
}

void TDbaseIndexFile::SetUpUpkeep() {
  ClearUpkeeps();
  FLayouts.clear();
  FStores.clear();
  FTrees.clear();
  FForParsers.clear();
  if (ForceClose()) return;
  // Repaired sizes are named as the reason before a sort problem.
  if (!FSortProblem.empty() || FRepaired) {
    SetNotUpdatable(FRepaired ? kRepairedSizes : FSortProblem);
    return;
  }
  // One failing tag drops every upkeep already added; AddTagUpkeep has already set the reason.
  for (int i = 0; i < TagCount(); ++i)
    if (!AddTagUpkeep(i)) {
      ClearUpkeeps();
      return;
    }
  SetUpdatable();
}

bool TDbaseIndexFile::AddTagUpkeep(int tag) {
  const auto slot = static_cast<std::size_t>(tag);
  TIndexTagInfo& info = Tags()[slot];
  const std::vector<std::uint8_t>& header = FIndexHeaders[slot];
  const bool production = IsProductionIndex();
  // A single-index tag has no name of its own, so messages use the file name.
  const std::string name =
      production ? info.Name : std::filesystem::path(FileName()).filename().string();
  if (!info.Parser) {
    SetNotUpdatable(FormatMessage(kKeyNotCompiled, {name}));
    return false;
  }
  const std::int32_t keyLength = LoadU16LE(&header[kKeyLengthAt]);
  const std::int32_t entryLength = LoadU16LE(&header[kEntryLengthAt]);
  const std::int32_t maxKeys = LoadU16LE(&header[kMaxKeysAt]);
  TDbaseKeyForm form = kfCharacter;
  // Production tags take their form from the key type byte: 'D' double, 'C' character, anything
  // else decimal. Single-index keys are double when the word at 16 is nonzero, otherwise
  // character.
  if (production && header[kKeyTypeAt] == 'D')
    form = kfDouble;
  else if (production && header[kKeyTypeAt] != 'C')
    form = kfDecimal;
  else if (!production && LoadU16LE(&header[kNdxNumericAt]) != 0)
    form = kfDouble;
  // Numeric forms need their fixed key lengths; a character key needs only a positive length.
  const bool lengthFits = form == kfCharacter ? keyLength > 0
                          : form == kfDecimal ? keyLength == kDecimalKeyLength
                                              : keyLength == kDoubleKeyLength;
  // Each page must hold at least two keys, the bound the depth limit rests on.
  if (!lengthFits || maxKeys <= 1) {
    SetNotUpdatable(FormatMessage(kOddKeyLength, {name}));
    return false;
  }
  std::unique_ptr<TDbfParser> forParser;
  // The FOR clause is compiled against the table here, and a failure reports the parser's message.
  if (!info.ForExpression.empty()) {
    forParser = std::make_unique<TDbfParser>(Table());
    try {
      forParser->ParseExpression(info.ForExpression);
    } catch (const Exception& e) {
      SetNotUpdatable(FormatMessage(kForNotCompiled, {name, e.what()}));
      return false;
    }
  }
  if (production)
    FLayouts.push_back(std::make_unique<TMdxPageLayout>(keyLength, entryLength, maxKeys));
  else
    FLayouts.push_back(std::make_unique<TNdxPageLayout>(keyLength, entryLength, maxKeys));
  FStores.push_back(std::make_unique<TDbasePageStore>(
      *this, production, production ? std::int64_t{FHeaderBlocks[slot]} * kIndexBlockSize : 0));
  const TKeyCompare compare = form == kfCharacter ? CompareBinaryKeys
                              : form == kfDecimal ? CompareDecimalKeys
                                                  : CompareDoubleKeys;
  FTrees.push_back(std::make_unique<TIndexTree>(*FLayouts.back(), *FStores.back(),
                                                TKeyOrder{compare, info.Descending}));
  auto keys = std::make_unique<TDbaseTagKeys>(*info.Parser, forParser.get(), form, keyLength);
  // Kept even when null, so a FOR parser outlives the TDbaseTagKeys that points to it.
  FForParsers.push_back(std::move(forParser));
  AddUpkeep(std::make_unique<TTagUpkeep>(name, *FTrees.back(), std::move(keys),
                                         static_cast<TUniqueMode>(info.UniqueMode)));
  return true;
}

void TDbaseIndexFile::BeginUpdate() {
  // A file opened only for reading is walked without the lock it cannot take.
  if (Mode() != pfReadOnly && !LockPage(0, true))
    throw EDbfError(
        FormatMessage(kIndexLocked, {std::filesystem::path(FileName()).filename().string()}));
  // Stores are refreshed only once the lock is held, so what they reread cannot change during the
  // update.
  for (const auto& store : FStores) store->Refresh();
}

void TDbaseIndexFile::EndUpdate() {
  if (Mode() != pfReadOnly) UnlockPage(0);
}

const TIndexPage* TDbaseIndexFile::Leaf() const {
  // No selected tag gives null.
  const int tag = SelectedIndex();
  return tag < 0 ? nullptr : FLeaves[static_cast<std::size_t>(tag)].get();
}

}  // namespace varkelo
