/*
 * Reads every tag of one opened index. Each name the file reports, or a single unnamed tag, is
 * selected and its expressions and flags are read. The first leaf reached is then walked through
 * the concrete layout that dynamic_cast finds. A lookup of a name no tag has ends the walk.
 */
#include "index_walk.h"

#include "dbf/index/cdx_file.h"
#include "dbf/index/dbase_index_file.h"
#include "fuzz_support.h"

namespace varkelo::fuzz {
namespace {

// The bytes an index header can hold for one expression.
constexpr std::int64_t kExpressionRoom = 1024;

void WalkFirstLeaf(const TIndexFile& index) {
  if (const auto* cdx = dynamic_cast<const TCdxFile*>(&index)) {
    if (const std::vector<TCdxKey>* keys = cdx->FirstLeaf())
      for (const TCdxKey& key : *keys)
        RequireAtMost(key.Key.size(), index.KeyLength(), "a key longer than its tag's");
  } else if (const auto* dbase = dynamic_cast<const TDbaseIndexFile*>(&index)) {
    // At most 1024 entries are read, each the key length plus four bytes wide, so a damaged entry
    // count cannot make an input slow.
    if (const TIndexPage* leaf = dbase->Leaf())
      for (std::int64_t i = 0; i < std::min<std::int64_t>(leaf->EntryCount(), 1024); ++i)
        leaf->EntryBlock(i, index.KeyLength() + 4);
  }
}

}  // namespace

void WalkTags(TIndexFile& index) {
  TIndexNames names;
  index.GetIndexNames(names);
  RequireAtMost(names.size(), index.TagCount(), "more tag names than tags");
  // A single-index file has one tag without a name.
  if (names.empty() && index.TagCount() > 0) names.emplace_back("", &index);
  for (const auto& [name, file] : names) {
    TDbfIndexDef def;
    index.GetIndexInfo(name, def);
    index.SetIndexName(name);
    RequireAtMost(index.Expression().size(), kExpressionRoom, "a key expression beyond its header");
    RequireAtMost(index.ForExpression().size(), kExpressionRoom, "a FOR clause beyond its header");
    index.IsDescending();
    index.UniqueMode();
    index.KeyCompiled();
    WalkFirstLeaf(index);
  }
  // A name no tag carries exercises the failed lookup.
  index.SetIndexName("no such tag");
}

}  // namespace varkelo::fuzz
