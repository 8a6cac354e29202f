/*
 * Tests by linear search whether Options lists an option.
 */
#include "dbf/index/index_def.h"

#include <algorithm>

namespace varkelo {

bool TDbfIndexDef::Has(TIndexOption option) const {
  return std::find(Options.begin(), Options.end(), option) != Options.end();
}

}  // namespace varkelo
