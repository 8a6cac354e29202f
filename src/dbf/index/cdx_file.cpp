#include "dbf/index/cdx_file.h"

#include <filesystem>

#include "data/kinds/messages.h"
#include "dbf/index/cdx_keys.h"
#include "dbf/index/cdx_tree.h"
#include "dbf/index/tag_upkeep.h"

namespace varkelo {

namespace {

constexpr std::uint32_t kDirectoryAt = 0;
constexpr char kNotCompound[] = "a first header that is not that of a compound index";
constexpr char kForNotBoolean[] = "FOR clause does not give a boolean value";
constexpr char kTagNotCompiled[] = "the key or FOR clause of tag \"%s\" does not compile";
constexpr char kKeyFormUnknown[] =
    "tag \"%s\" keeps its keys in a form or collation this program does not write";
constexpr char kIndexLocked[] = "Index file \"%s\" is locked by another program.";

std::string TagName(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  return std::string(key);
}

}  // namespace

TCdxFile::TCdxFile(const TTableFieldAccess& table) : TIndexFile(table, xFoxPro) {}

void TCdxFile::ReadIndexes() {
  // Page 0, locked while the tags change, is the directory's first node.
  SetRecordSize(static_cast<std::int32_t>(kCdxNodeSize));
  FFirstLeaves.clear();
  FTagHeaders.clear();
  try {
    ReadTags();
  } catch (const ECdxDamaged& damage) {
    MarkDamaged(damage.what());
    SetUpUpkeep();
    return;
  }
  for (TIndexTagInfo& tag : Tags()) CompileWherePossible(tag);
  SetUpUpkeep();
}

void TCdxFile::ReadTags() {
  TCdxTreeReader reader(*this);
  const TCdxTagHeader directory = reader.TagHeader(kDirectoryAt);
  if (!directory.Compound) throw ECdxDamaged(kNotCompound);
  for (const TCdxKey& entry : reader.AllKeys(directory)) {
    const TCdxTagHeader header = reader.TagHeader(entry.RecNo);
    TIndexTagInfo& tag = Tags().emplace_back();
    tag.Name = TagName(entry.Key);
    tag.Expression = header.Expression;
    tag.ForExpression = header.ForExpression;
    tag.Descending = header.Descending;
    tag.UniqueMode = header.Candidate ? kmDistinct : (header.Unique ? kmUnique : kmNormal);
    tag.KeyLength = header.KeyLength;
    FFirstLeaves.push_back(reader.FirstLeaf(header));
    FTagHeaders.push_back(entry.RecNo);
  }
}

void TCdxFile::CompileWherePossible(TIndexTagInfo& tag) const {
  try {
    CompileTag(tag, kMaxCdxKeyLength);
    if (!tag.ForExpression.empty()) {
      auto forParser = std::make_unique<TDbfParser>(Table());
      forParser->ParseExpression(tag.ForExpression);
      if (forParser->GetResultType() != etBoolean) throw EParserException(kForNotBoolean);
      tag.ForParser = std::move(forParser);
    }
  } catch (const Exception& e) {
    // Listed uncompiled: the compiler's refusal never stops the table's open.
    tag.Parser.reset();
    tag.CompileError = e.what();
  }
}

void TCdxFile::SetUpUpkeep() {
  ClearUpkeeps();
  FLayouts.clear();
  FStores.clear();
  FTrees.clear();
  if (ForceClose()) return;
  for (std::size_t i = 0; i < Tags().size(); ++i)
    if (!AddTagUpkeep(i)) {
      ClearUpkeeps();
      return;
    }
  SetUpdatable();
}

bool TCdxFile::AddTagUpkeep(std::size_t tag) {
  TIndexTagInfo& info = Tags()[tag];
  if (!info.Parser) {
    SetNotUpdatable(FormatMessage(kTagNotCompiled, {info.Name}));
    return false;
  }
  const std::optional<TCdxKeyForm> form =
      CdxKeyFormOf(*info.Parser, Table(), info.Expression, info.KeyLength);
  if (!form) {
    SetNotUpdatable(FormatMessage(kKeyFormUnknown, {info.Name}));
    return false;
  }
  FLayouts.push_back(std::make_unique<TCdxPageLayout>(
      info.KeyLength, *form == cfCharacter ? std::optional<char>(' ') : std::nullopt));
  FStores.push_back(std::make_unique<TCdxPageStore>(*this, FTagHeaders[tag]));
  FTrees.push_back(std::make_unique<TIndexTree>(*FLayouts.back(), *FStores.back(),
                                                TKeyOrder{CompareBinaryKeys, info.Descending}));
  auto keys =
      std::make_unique<TCdxTagKeys>(*info.Parser, info.ForParser.get(), *form, info.KeyLength);
  AddUpkeep(std::make_unique<TTagUpkeep>(info.Name, *FTrees.back(), std::move(keys),
                                         static_cast<TUniqueMode>(info.UniqueMode)));
  return true;
}

void TCdxFile::BeginUpdate() {
  // A file opened only for reading is walked without the lock it cannot take.
  if (Mode() != pfReadOnly && !LockPage(0, true))
    throw EDbfError(
        FormatMessage(kIndexLocked, {std::filesystem::path(FileName()).filename().string()}));
  for (const auto& store : FStores) store->Refresh();
}

void TCdxFile::EndUpdate() {
  if (Mode() != pfReadOnly) UnlockPage(0);
}

const std::vector<TCdxKey>* TCdxFile::FirstLeaf() const {
  const int tag = SelectedIndex();
  return tag < 0 ? nullptr : &FFirstLeaves[static_cast<std::size_t>(tag)];
}

}  // namespace varkelo
