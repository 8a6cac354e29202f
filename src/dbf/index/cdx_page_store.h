// Where one tag of a FoxPro compound index keeps its nodes (TCdxPageStore):
// 512-byte nodes named by their file offset, the root's offset in the first
// four bytes of the tag's header. New nodes are taken at the end of the file,
// which grows at once so that two taken in a row differ. A node the tree
// gives back is left where it is, unused: how FoxPro chains its free nodes is
// not published, and a guess could hand another program a node still in use.
// The root is read from the file at the moment it is used: the caller holds
// the index file's lock, and other programs may have changed it.
#pragma once

#include <cstdint>

#include "dbf/core/paged_file.h"
#include "dbf/index/index_page_store.h"

namespace varkelo {

class TCdxPageStore : public TIndexPageStore {
 public:
  TCdxPageStore(TPagedFile& file, std::uint32_t tagHeaderAt);

  // Reads the root afresh from the file.
  void Refresh();
  bool HasRoot() const override;
  std::uint32_t Root() const override { return FRoot; }
  void SetRoot(std::uint32_t page) override;
  void ClearRoot() override;
  void ReadPage(std::uint32_t page, std::span<std::uint8_t> bytes) override;
  void WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes) override;
  std::uint32_t AllocatePage() override;
  void FreePage(std::uint32_t) override {}

 private:
  void Write(std::int64_t offset, std::span<const std::uint8_t> bytes);

  TPagedFile& FFile;
  std::uint32_t FTagHeaderAt;
  std::uint32_t FRoot = 0;
};

}  // namespace varkelo
