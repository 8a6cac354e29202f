// The order of keys in one tag (TKeyOrder): a comparison of two stored keys
// (binary for character keys, the layout's own for numbers and dates) and the
// tag's direction. Entries with equal keys go by record number, ascending,
// in either direction.
#pragma once

#include <string_view>

#include "dbf/index/index_node.h"

namespace varkelo {

// Negative, 0 or positive as a sorts before, with or after b.
using TKeyCompare = int (*)(std::string_view a, std::string_view b);

int CompareBinaryKeys(std::string_view a, std::string_view b);

struct TKeyOrder {
  TKeyCompare Compare = CompareBinaryKeys;
  bool Descending = false;

  int Keys(std::string_view a, std::string_view b) const {
    const int c = Compare(a, b);
    return Descending ? -c : c;
  }
  int Entries(const TIndexEntry& a, const TIndexEntry& b) const {
    if (const int c = Keys(a.Key, b.Key); c != 0) return c;
    return a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
  }
};

}  // namespace varkelo
