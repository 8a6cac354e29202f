// FoxPro's compound index file (TCdxFile), the structural .cdx of a FoxPro or
// Visual FoxPro table. Its directory tag, a compact index whose keys are the
// tag names and whose record numbers are the offsets of the tags' headers,
// is read leaf after leaf; then each tag's header (key expression, FOR
// clause, unique or candidate, descending) and the tag's tree down to its
// first leaf. Every number is checked (TCdxTreeReader); a file that fails a
// check is marked damaged and not used.
//
// Keys and FOR clauses compile with the expression compiler over the fields
// as the table's keys name them (through its database container's long
// names when it has one), but one that does not compile (a long name whose
// container is not there) only leaves its tag uncompiled, saying why: the
// tag is still listed and the table still opens.
//
// Upkeep: every tag's tree is kept under the shared index tree with its
// compact nodes (TCdxPageLayout, TCdxPageStore) and its keys in FoxPro's
// forms (TCdxTagKeys). A candidate tag refuses a second record of a key, a
// unique one holds the first. A file with a tag this program cannot keep (a
// key or FOR clause that does not compile, a key form not known here) is read
// but not changed, and keeps its table read-only, saying which tag.
#pragma once

#include <memory>
#include <vector>

#include "dbf/index/cdx_node.h"
#include "dbf/index/cdx_page_layout.h"
#include "dbf/index/cdx_page_store.h"
#include "dbf/index/index_file.h"
#include "dbf/index/index_tree.h"

namespace varkelo {

class TCdxFile : public TIndexFile {
 public:
  explicit TCdxFile(const TTableFieldAccess& table);

  // The keys of the selected tag's first leaf, as stored; nullptr when no tag
  // is selected.
  const std::vector<TCdxKey>* FirstLeaf() const;

  // Takes the file's lock and reads the tags' roots afresh; EndUpdate lets go.
  void BeginUpdate() override;
  void EndUpdate() override;

 protected:
  void ReadIndexes() override;

 private:
  void ReadTags();
  void CompileWherePossible(TIndexTagInfo& tag) const;
  // Gives every tag its upkeep, or leaves the file not updatable saying why.
  void SetUpUpkeep();
  bool AddTagUpkeep(std::size_t tag);

  std::vector<std::vector<TCdxKey>> FFirstLeaves;
  // The file offset of each tag's header.
  std::vector<std::uint32_t> FTagHeaders;
  std::vector<std::unique_ptr<TCdxPageLayout>> FLayouts;
  std::vector<std::unique_ptr<TCdxPageStore>> FStores;
  std::vector<std::unique_ptr<TIndexTree>> FTrees;
};

}  // namespace varkelo
