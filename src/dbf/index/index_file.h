// One index file of a table (TIndexFile): a production index (.mdx, dBase IV
// or dBase 7 tag layout, up to 47 tags) or a single-index file (.ndx). Opening
// settles the sort order against the table's language driver, reads every
// tag's header, repairs impossible key sizes in memory, descends from the root
// to the first key and compiles each tag's key expression over the table's
// fields, so a key that names an unknown field stops the table's open.
//
// Index files are outside input: a tag table that does not fit the file
// header, more than 47 tags, entry counts that run past a page, block numbers
// outside the file and page chains that loop or go deeper than any real tree
// mark the index as not to be used (ForceClose) instead of being followed; the
// owner then drops it and the table opens without it. Nothing is ever written
// to the file: keys are not kept up to date here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/core/paged_file.h"
#include "dbf/core/xbase_version.h"
#include "dbf/index/dbf_index_parser.h"
#include "dbf/index/index_page.h"
#include "dbf/index/index_tag.h"
#include "dbf/index/sort_order.h"

namespace varkelo {

class TTableFieldAccess;
class TIndexFile;

enum TLocaleError { leNone, leUnknown, leTableIndexMismatch, leNotAvailable };
enum TLocaleSolution { lsNotOpen, lsNoEdit, lsBinary };
enum TIndexUpdateMode { umAll, umCurrent };
enum TIndexOption {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained
};

// Asked when an index's sort order cannot be settled; `solution` starts as lsNotOpen.
using TDbfLocaleErrorEvent = std::function<void(TLocaleError& error, TLocaleSolution& solution)>;

// An index as the dataset lists it.
struct TDbfIndexDef {
  // Tag name, or index file name.
  std::string IndexFile;
  // Key expression.
  std::string SortField;
  std::vector<TIndexOption> Options;
  // Made at open for a production index tag; dropped at close.
  bool Temporary = false;

  bool Has(TIndexOption option) const;
};

// Every tag name a table file knows, each with its index file.
using TIndexNames = std::vector<std::pair<std::string, TIndexFile*>>;

inline constexpr int kMaxTags = 47;

class TIndexFile : public TPagedFile {
 public:
  explicit TIndexFile(const TTableFieldAccess& table);
  ~TIndexFile() override;

  void SetOnLocaleError(TDbfLocaleErrorEvent handler) { FOnLocaleError = std::move(handler); }

  // Reads the file (see above); does nothing when already open. Raises the
  // key compiler's errors and the file layer's.
  void Open();
  // Releases everything; writes nothing.
  void Close();
  bool Opened() const { return FOpened; }
  bool ForceClose() const { return FForceClose; }
  bool ForceReadOnly() const { return FForceReadOnly; }
  TXBaseVersion IndexVersion() const { return FIndexVersion; }
  TIndexUpdateMode UpdateMode() const { return FUpdateMode; }
  TCollation Collation() const { return FCollation; }

  int TagCount() const { return FTagCount; }
  // Adds each tag name of a production index, in tag order.
  void GetIndexNames(TIndexNames& names);
  // The first tag of that name, letter case ignored; -1 when none.
  int IndexOf(std::string_view name) const;
  // Selects the tag of that name; an unknown name changes nothing.
  void SetIndexName(std::string_view name);
  const std::string& IndexName() const { return FIndexName; }
  int SelectedIndex() const { return FSelectedIndex; }
  // The tag's definition: name, key expression and options.
  void GetIndexInfo(std::string_view tagName, TDbfIndexDef& def);

  // Of the selected tag.
  std::string Expression() const;
  bool IsDescending() const { return FIsDescending; }
  // 0 normal, 1 unique, 2 distinct.
  int UniqueMode() const { return FUniqueMode; }
  std::int32_t KeyLength() const;
  // The deepest page reached from the selected tag's root (its first key's leaf).
  const TIndexPage* Leaf() const;

 private:
  bool IsProductionIndex() const;
  void CheckSortOrder();
  void ReadIndexes();
  // False when the tag's pages cannot be trusted.
  bool ReadTag(int tag);
  void CheckHeaderIntegrity(std::vector<std::uint8_t>& header) const;
  bool FindFirstKey(int tag);
  void SelectIndex(int tag);
  void UpdateIndexProperties();
  bool BlockInFile(std::uint32_t block) const;

  std::string FIndexName;
  std::array<std::unique_ptr<TDbfIndexParser>, kMaxTags> FParsers;
  std::array<std::vector<std::uint8_t>, kMaxTags> FIndexHeaders;
  std::array<std::string, kMaxTags> FTagNames;
  TXBaseVersion FIndexVersion = xUnknown;
  std::array<std::unique_ptr<TIndexPage>, kMaxTags> FRoots;
  std::array<std::unique_ptr<TIndexPage>, kMaxTags> FLeaves;
  std::unique_ptr<TIndexTag> FMdxTag;
  std::unique_ptr<TIndexTag> FTempMdxTag;
  std::int32_t FEntryHeaderSize = 0;
  std::int32_t FPageHeaderSize = 0;
  std::int32_t FTagSize = 0;
  std::int32_t FTagOffset = 0;
  int FTagCount = 0;
  std::int32_t FSelectedIndex = -1;
  bool FIsDescending = false;
  int FUniqueMode = 0;
  const TTableFieldAccess& FTable;
  bool FOpened = false;
  TIndexUpdateMode FUpdateMode = umCurrent;
  bool FForceClose = false;
  bool FForceReadOnly = false;
  TCollation FCollation = BINARY_COLLATION;
  TDbfLocaleErrorEvent FOnLocaleError;
};

}  // namespace varkelo
