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
#pragma once

#include <vector>

#include "dbf/index/cdx_node.h"
#include "dbf/index/index_file.h"

namespace varkelo {

class TCdxFile : public TIndexFile {
 public:
  explicit TCdxFile(const TTableFieldAccess& table);

  // The keys of the selected tag's first leaf, as stored; nullptr when no tag
  // is selected.
  const std::vector<TCdxKey>* FirstLeaf() const;

 protected:
  void ReadIndexes() override;

 private:
  void ReadTags();
  void CompileWherePossible(TIndexTagInfo& tag) const;

  std::vector<std::vector<TCdxKey>> FFirstLeaves;
};

}  // namespace varkelo
