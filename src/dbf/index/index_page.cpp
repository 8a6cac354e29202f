/*
 * Holds one index page's bytes, read by block number, and reads its entry count and entry
 * pointers; the subclass fixes the page size, the header size and the width of the count.
 */
#include "dbf/index/index_page.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"
#include "dbf/core/paged_file.h"

namespace varkelo {

void TIndexPage::Load(TPagedFile& file, std::int32_t block) {
  FBlock = block;
  // The file offset counts 512-byte blocks, so a 1024-byte page reads two blocks' worth from its
  // block on.
  const std::size_t got = file.ReadBlock(FBytes.data(), FBytes.size(), block * kIndexBlockSize);
  std::fill(FBytes.begin() + static_cast<std::ptrdiff_t>(got), FBytes.end(), std::uint8_t{0});
}

void TIndexPage::Clear() {
  FBlock = 0;
  std::fill(FBytes.begin(), FBytes.end(), std::uint8_t{0});
}

std::optional<std::uint32_t> TIndexPage::EntryBlock(std::int64_t index,
                                                    std::int32_t entryLength) const {
  if (index < 0 || entryLength <= 0) return std::nullopt;
  // Example: header 8, entry length 20, index 3 gives byte 68, and the entry must end by the
  // page's size.
  const std::int64_t at = FPageHeaderSize + index * entryLength;
  if (at + entryLength > static_cast<std::int64_t>(FBytes.size())) return std::nullopt;
  return LoadU32LE(FBytes.data() + at);
}

std::int64_t TMdxPage::EntryCount() const {
  return LoadU16LE(Bytes().data());
}

std::int64_t TNdxPage::EntryCount() const {
  return LoadU32LE(Bytes().data());
}

}  // namespace varkelo
