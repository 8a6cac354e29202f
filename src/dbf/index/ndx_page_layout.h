// The page layout of dBase's single-index file (.ndx, TNdxPageLayout):
// 512-byte pages, the number of keys in the first four bytes, entries from
// byte 4, each the block of the page below (0 in a leaf), the record number
// (0 in an interior page) and the key, padded to the entry length. An
// interior page holds one pointer more than it has keys, in a last entry
// without a key.
#pragma once

#include <cstdint>

#include "dbf/index/index_page_layout.h"

namespace varkelo {

class TNdxPageLayout : public TIndexPageLayout {
 public:
  TNdxPageLayout(std::int32_t keyLength, std::int32_t entryLength, std::int32_t maxKeys)
      : FKeyLength(keyLength), FEntryLength(entryLength), FMaxKeys(maxKeys) {}

  std::int32_t PageBytes() const override { return 512; }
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
