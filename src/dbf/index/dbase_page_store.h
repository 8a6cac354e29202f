// Where one dBase tag's pages live (TDbasePageStore): pages addressed by
// 512-byte block number, two blocks to a page in a production index (.mdx),
// one in a single-index file (.ndx); the root's block number at the tag
// header's first four bytes. New pages come from the production index's free
// list (its first free page at file header offset 36, each free page naming
// the next at its offset 4) and otherwise from the end of the file, which
// grows at once so that two pages taken in a row differ; the file header
// keeps the next block at the end (offset 40 in an .mdx, 4 in an .ndx).
// Every number is read from the file itself at the moment it is used: the
// caller holds the index file's lock, and other programs may have changed it.
#pragma once

#include <cstdint>
#include <vector>

#include "dbf/core/paged_file.h"
#include "dbf/index/index_page_store.h"

namespace varkelo {

inline constexpr char kIndexWriteError[] =
    "Error while writing occurred; indexes probably corrupted. (Disk full?)";

class TDbasePageStore : public TIndexPageStore {
 public:
  // `rootAt`: the file offset of the tag header, whose first four bytes hold the root.
  TDbasePageStore(TPagedFile& file, bool production, std::int64_t rootAt);

  // Reads the root afresh from the file.
  void Refresh();
  bool HasRoot() const override { return FRoot != 0; }
  std::uint32_t Root() const override { return FRoot; }
  void SetRoot(std::uint32_t page) override;
  void ClearRoot() override { SetRoot(0); }
  void ReadPage(std::uint32_t page, std::span<std::uint8_t> bytes) override;
  void WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes) override;
  std::uint32_t AllocatePage() override;
  void FreePage(std::uint32_t page) override;

 private:
  std::uint32_t ReadU32(std::int64_t offset);
  void WriteU32(std::int64_t offset, std::uint32_t value);
  void Write(std::int64_t offset, std::span<const std::uint8_t> bytes);
  std::int64_t PageBytes() const { return FProduction ? 1024 : 512; }
  bool PageInFile(std::uint32_t page) const;

  TPagedFile& FFile;
  bool FProduction;
  std::int64_t FRootAt;
  std::uint32_t FRoot = 0;
};

}  // namespace varkelo
