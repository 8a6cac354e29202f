#include "dbf/index/cdx_file.h"

#include "dbf/index/cdx_tree.h"

namespace varkelo {

namespace {

constexpr std::uint32_t kDirectoryAt = 0;
constexpr char kNotCompound[] = "a first header that is not that of a compound index";
constexpr char kForNotBoolean[] = "FOR clause does not give a boolean value";

std::string TagName(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  return std::string(key);
}

}  // namespace

TCdxFile::TCdxFile(const TTableFieldAccess& table) : TIndexFile(table, xFoxPro) {}

void TCdxFile::ReadIndexes() {
  FFirstLeaves.clear();
  try {
    ReadTags();
  } catch (const ECdxDamaged& damage) {
    MarkDamaged(damage.what());
    return;
  }
  for (TIndexTagInfo& tag : Tags()) CompileWherePossible(tag);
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
    tag.UniqueMode = header.Unique || header.Candidate ? 1 : 0;
    tag.KeyLength = header.KeyLength;
    FFirstLeaves.push_back(reader.FirstLeaf(header));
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

const std::vector<TCdxKey>* TCdxFile::FirstLeaf() const {
  const int tag = SelectedIndex();
  return tag < 0 ? nullptr : &FFirstLeaves[static_cast<std::size_t>(tag)];
}

}  // namespace varkelo
