// dBase's index files (TDbaseIndexFile): a production index (.mdx, dBase IV
// or dBase 7 tag layout, up to 47 tags) or a single-index file (.ndx).
// Opening settles the sort order against the table's language driver, reads
// every tag's header, repairs impossible key sizes in memory, descends from
// the root to the first key and compiles each tag's key expression over the
// table's fields, so a key that names an unknown field stops the table's open.
//
// A tag table that does not fit the file header, more than 47 tags, entry
// counts that run past a page, block numbers outside the file and page chains
// that loop or go deeper than any real tree mark the file damaged instead of
// being followed.
//
// Upkeep: each tag gets the index tree over its pages (TMdxPageLayout or
// TNdxPageLayout, TDbasePageStore) and its keys (TDbaseTagKeys), unless the
// file cannot be kept exactly: a sort order this program has no table for, a
// tag header whose sizes had to be repaired, a FOR clause that does not
// compile, a key length its key type does not have. Changes take the lock of
// the file header's page, waiting, so programs editing one table at once
// change the file one after the other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/index/dbase_page_store.h"
#include "dbf/index/index_file.h"
#include "dbf/index/index_page.h"
#include "dbf/index/index_tag.h"
#include "dbf/index/index_tree.h"
#include "dbf/index/sort_order.h"

namespace varkelo {

enum TLocaleError { leNone, leUnknown, leTableIndexMismatch, leNotAvailable };
enum TLocaleSolution { lsNotOpen, lsNoEdit, lsBinary };

// Asked when an index's sort order cannot be settled; `solution` starts as lsNotOpen.
using TDbfLocaleErrorEvent = std::function<void(TLocaleError& error, TLocaleSolution& solution)>;

inline constexpr int kMaxTags = 47;

class TDbaseIndexFile : public TIndexFile {
 public:
  explicit TDbaseIndexFile(const TTableFieldAccess& table);

  void SetOnLocaleError(TDbfLocaleErrorEvent handler) { FOnLocaleError = std::move(handler); }
  TCollation Collation() const { return FCollation; }
  // The deepest page reached from the selected tag's root (its first key's leaf).
  const TIndexPage* Leaf() const;

  void BeginUpdate() override;
  void EndUpdate() override;

 protected:
  void ReadIndexes() override;

 private:
  bool IsProductionIndex() const;
  void OpenProductionIndex();
  void OpenSingleIndex();
  void CheckSortOrder();
  void ReadTags();
  // False when the tag's pages cannot be trusted.
  bool ReadTag(int tag);
  // True when the sizes had to be repaired.
  bool CheckHeaderIntegrity(std::vector<std::uint8_t>& header) const;
  void SetUpUpkeep();
  // The tag's upkeep; empty with NotUpdatable set when it cannot have one.
  bool AddTagUpkeep(int tag);
  bool FindFirstKey(int tag);
  // The tag's properties as its header gives them.
  void TakeProperties(const std::vector<std::uint8_t>& header, TIndexTagInfo& tag) const;
  bool BlockInFile(std::uint32_t block) const;

  std::array<std::vector<std::uint8_t>, kMaxTags> FIndexHeaders;
  std::array<std::unique_ptr<TIndexPage>, kMaxTags> FRoots;
  std::array<std::unique_ptr<TIndexPage>, kMaxTags> FLeaves;
  std::unique_ptr<TIndexTag> FMdxTag;
  std::unique_ptr<TIndexTag> FTempMdxTag;
  std::int32_t FEntryHeaderSize = 0;
  std::int32_t FPageHeaderSize = 0;
  std::int32_t FTagSize = 0;
  std::int32_t FTagOffset = 0;
  TCollation FCollation = BINARY_COLLATION;
  TDbfLocaleErrorEvent FOnLocaleError;
  // Why the sort order keeps the file from being changed; empty when it does not.
  std::string FSortProblem;
  bool FRepaired = false;
  std::array<std::uint32_t, kMaxTags> FHeaderBlocks{};
  std::vector<std::unique_ptr<TIndexPageLayout>> FLayouts;
  std::vector<std::unique_ptr<TDbasePageStore>> FStores;
  std::vector<std::unique_ptr<TIndexTree>> FTrees;
  std::vector<std::unique_ptr<TDbfParser>> FForParsers;
};

}  // namespace varkelo
