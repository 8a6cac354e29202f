// One page of an index file's key tree (TIndexPage), in the production index
// layout (TMdxPage: 1024 bytes, a 16-bit entry count, entries from byte 8) or
// the single-index layout (TNdxPage: 512 bytes, a 32-bit entry count, entries
// from byte 4). Entries start with a block number: of the page below in an
// inner page, of the record in a leaf. Reading an entry checks that it lies
// inside the page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace varkelo {

class TPagedFile;

inline constexpr std::int64_t kIndexBlockSize = 512;

class TIndexPage {
 public:
  virtual ~TIndexPage() = default;

  // Reads the page at a block; bytes past the end of the file read as zeros.
  void Load(TPagedFile& file, std::int32_t block);
  void Clear();
  std::int32_t Block() const { return FBlock; }
  std::int32_t PageSize() const { return static_cast<std::int32_t>(FBytes.size()); }
  std::int32_t PageHeaderSize() const { return FPageHeaderSize; }
  virtual std::int64_t EntryCount() const = 0;
  // The block number that starts entry `index`; empty when the entry would
  // run past the page.
  std::optional<std::uint32_t> EntryBlock(std::int64_t index, std::int32_t entryLength) const;

 protected:
  TIndexPage(std::int32_t pageSize, std::int32_t pageHeaderSize)
      : FBytes(static_cast<std::size_t>(pageSize)), FPageHeaderSize(pageHeaderSize) {}
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<std::uint8_t> FBytes;
  std::int32_t FPageHeaderSize;
  std::int32_t FBlock = 0;
};

class TMdxPage : public TIndexPage {
 public:
  TMdxPage() : TIndexPage(1024, 8) {}
  std::int64_t EntryCount() const override;
};

class TNdxPage : public TIndexPage {
 public:
  TNdxPage() : TIndexPage(512, 4) {}
  std::int64_t EntryCount() const override;
};

}  // namespace varkelo
