/*
 * Compares keys byte by byte as unsigned values and folds the result to -1, 0 or 1.
 */
#include "dbf/index/index_key_order.h"

namespace varkelo {

int CompareBinaryKeys(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace varkelo
