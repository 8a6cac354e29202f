// The page layout of dBase's production index (.mdx), dBase IV and dBase 7
// alike (TMdxPageLayout): 1024-byte pages, the number of keys in the first
// two bytes, entries from byte 8, each a 4-byte number (the record in a leaf,
// the block of the page below in an interior page) and the key, padded to the
// tag's entry length. An interior page holds one pointer more than it has
// keys, a bare block number in the entry after the last key; a leaf holds
// none there, which is how the two are told apart.
#pragma once

#include <cstdint>

#include "dbf/index/index_page_layout.h"

namespace varkelo {

class TMdxPageLayout : public TIndexPageLayout {
 public:
  TMdxPageLayout(std::int32_t keyLength, std::int32_t entryLength, std::int32_t maxKeys)
      : FKeyLength(keyLength), FEntryLength(entryLength), FMaxKeys(maxKeys) {}

  std::int32_t PageBytes() const override { return 1024; }
  TIndexNode Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const override;
  void Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const override;
  bool Fits(const TIndexNode& node) const override;
  bool OpenLastKey() const override { return true; }

 private:
  std::int64_t Slots() const;

  std::int32_t FKeyLength;
  std::int32_t FEntryLength;
  std::int32_t FMaxKeys;
};

}  // namespace varkelo
