// FoxPro's compact index nodes as pages of the shared index tree
// (TCdxPageLayout): 512-byte nodes addressed by their file offset, interior
// nodes with full keys, record numbers and child offsets, leaves packed as
// cdx_node_writer.h writes them, and the left and right sibling of every node
// kept. A node fits when its keys pack into it.
#pragma once

#include <optional>

#include "dbf/index/index_page_layout.h"

namespace varkelo {

class TCdxPageLayout : public TIndexPageLayout {
 public:
  // `pad`: the byte a leaf leaves off the end of its keys (a blank for
  // character keys); none for binary keys, which are stored whole.
  TCdxPageLayout(int keyLength, std::optional<char> pad) : FKeyLength(keyLength), FPad(pad) {}

  std::int32_t PageBytes() const override;
  TIndexNode Decode(std::span<const std::uint8_t> bytes, std::uint32_t page) const override;
  void Encode(const TIndexNode& node, std::span<std::uint8_t> bytes) const override;
  bool Fits(const TIndexNode& node) const override;
  bool OpenLastKey() const override { return false; }
  bool KeepsSiblings() const override { return true; }

 private:
  int FKeyLength;
  std::optional<char> FPad;
};

}  // namespace varkelo
