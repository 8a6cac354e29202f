// The decoded form of one page of an index tree, the same for every file
// layout: a leaf holds keys with record numbers, an interior page keys with
// the pages below. An interior entry's key is the highest key of the subtree
// it points to. Layouts that keep a bare pointer after the last interior key
// (dBase's .mdx and .ndx) decode that entry with an open key: it stands for
// everything up to the bound the parent gives (LastKeyOpen).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/exceptions.h"

namespace varkelo {

inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;

struct TIndexEntry {
  // The key as stored: exactly the tag's key length.
  std::string Key;
  // Leaf: the record's number. Interior: the number of the highest entry
  // below, for layouts that store it.
  std::uint32_t RecNo = 0;
  // Interior: the page below, in the layout's numbering.
  std::uint32_t Child = 0;

  bool operator==(const TIndexEntry&) const = default;
};

struct TIndexNode {
  std::uint32_t Page = 0;
  bool Leaf = true;
  bool IsRoot = false;
  bool LastKeyOpen = false;
  // Neighbours on the same level, for layouts that keep them (kNoPage: none).
  std::uint32_t Left = kNoPage;
  std::uint32_t Right = kNoPage;
  std::vector<TIndexEntry> Entries;
};

// A page or a header whose numbers cannot be trusted, found while walking or
// changing a tree.
class EIndexDamaged : public EDbfError {
  using EDbfError::EDbfError;
};

}  // namespace varkelo
