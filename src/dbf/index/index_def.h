// An index as the table dataset lists it (TDbfIndexDef): the tag name or index
// file name, the key expression and FOR clause, the options, whether the key
// compiled, and whether the definition was made at open (temporary).
#pragma once

#include <string>
#include <vector>

namespace varkelo {

enum TIndexOption {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained
};

struct TDbfIndexDef {
  // Tag name, or index file name.
  std::string IndexFile;
  // Key expression.
  std::string SortField;
  std::vector<TIndexOption> Options;
  // Made at open for a production index tag; dropped at close.
  bool Temporary = false;
  // Only the records this holds for are in the index; empty when all are.
  std::string ForExpression;
  // False for a tag whose key the expression compiler could not compile (a
  // FoxPro tag naming a field the table does not have).
  bool KeyCompiled = true;

  bool Has(TIndexOption option) const;
};

}  // namespace varkelo
