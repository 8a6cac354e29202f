#include "dbf/index/sort_order.h"

namespace varkelo {

TCollation GetCollationTable(std::uint8_t /*languageId*/) {
  return BINARY_COLLATION;
}

}  // namespace varkelo
