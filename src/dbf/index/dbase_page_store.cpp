/*
 * Gives one dBase tag its pages. Pages are read and written whole by block number, and the root's
 * block is cached from the tag header. New pages come from the production free list or from the
 * file's end. Every write passes through Write, which turns a write error into EDbfWriteError.
 * ReadPage raises EIndexDamaged for a page inside the header or one that reads short.
 */
#include "dbf/index/dbase_page_store.h"

#include <algorithm>

#include "base/exceptions.h"
#include "dbf/core/dbf_common.h"
#include "dbf/index/index_node.h"

namespace varkelo {

namespace {

constexpr std::int64_t kBlock = 512;
constexpr std::int64_t kFreeListAt = 36;
constexpr std::int64_t kMdxNextBlockAt = 40;
constexpr std::int64_t kNdxNextBlockAt = 4;
constexpr std::int64_t kNextFreeInPageAt = 4;
// Pages lie behind the file header: 2048 bytes in an .mdx, 512 in an .ndx.
constexpr std::uint32_t kMdxFirstPage = 4;
constexpr std::uint32_t kNdxFirstPage = 1;

constexpr char kPageOutside[] = "An index page lies outside the file.";

}  // namespace

TDbasePageStore::TDbasePageStore(TPagedFile& file, bool production, std::int64_t rootAt)
    : FFile(file), FProduction(production), FRootAt(rootAt) {
  // The root is read only here and in later Refresh calls, so changes made by others show only
  // after a Refresh.
  Refresh();
}

std::uint32_t TDbasePageStore::ReadU32(std::int64_t offset) {
  std::uint8_t bytes[4] = {};
  FFile.ReadBlock(bytes, sizeof bytes, offset);
  return LoadU32LE(bytes);
}

void TDbasePageStore::Write(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  // Clearing the error first means only this write's failure can raise.
  FFile.ResetError();
  FFile.WriteBlock(bytes.data(), bytes.size(), offset);
  if (FFile.WriteError()) {
    FFile.ResetError();
    throw EDbfWriteError(kIndexWriteError);
  }
}

void TDbasePageStore::WriteU32(std::int64_t offset, std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreU32LE(bytes, value);
  Write(offset, bytes);
}

void TDbasePageStore::Refresh() {
  FRoot = ReadU32(FRootAt);
}

void TDbasePageStore::SetRoot(std::uint32_t page) {
  // The file is written first, so a throwing write leaves the cached root unchanged.
  WriteU32(FRootAt, page);
  FRoot = page;
}

bool TDbasePageStore::PageInFile(std::uint32_t page) const {
  const std::int64_t size = FFile.FileSize();
  // In an .mdx, page 4 starts at byte 2048 and needs a file of at least 3072 bytes.
  return page >= (FProduction ? kMdxFirstPage : kNdxFirstPage) &&
         std::int64_t{page} * kBlock + PageBytes() <= size;
}

void TDbasePageStore::ReadPage(std::uint32_t page, std::span<std::uint8_t> bytes) {
  // A page that does not lie whole in the file reads short: no size asked of
  // the file for every page.
  if (page < (FProduction ? kMdxFirstPage : kNdxFirstPage) ||
      FFile.ReadBlock(bytes.data(), bytes.size(), std::int64_t{page} * kBlock) != bytes.size())
    throw EIndexDamaged(kPageOutside);
}

void TDbasePageStore::WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes) {
  Write(std::int64_t{page} * kBlock, bytes);
}

std::uint32_t TDbasePageStore::AllocatePage() {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(PageBytes()), 0);
  if (FProduction) {
    // A free page holds no keys; anything else on the list is not taken.
    const std::uint32_t head = ReadU32(kFreeListAt);
    if (head != 0 && PageInFile(head)) {
      FFile.ReadBlock(page.data(), page.size(), std::int64_t{head} * kBlock);
      // A first 16-bit word of 0 means no keys, and the head is then popped by moving its next
      // pointer into the file header.
      if (LoadU16LE(page.data()) == 0) {
        WriteU32(kFreeListAt, LoadU32LE(page.data() + kNextFreeInPageAt));
        return head;
      }
    }
  }
  // An .mdx of 5000 bytes gives block 10: 5000 / 512 rounded up. 1024 zero bytes are written at
  // 5120, and the next block becomes 12.
  const std::int64_t size = std::max<std::int64_t>(FFile.FileSize(), 0);
  const auto block = std::max(static_cast<std::uint32_t>((size + kBlock - 1) / kBlock),
                              FProduction ? kMdxFirstPage : kNdxFirstPage);
  // The buffer may still hold the bytes of a free-list page that was refused above.
  std::fill(page.begin(), page.end(), std::uint8_t{0});
  Write(std::int64_t{block} * kBlock, page);
  const auto blocks = static_cast<std::uint32_t>(PageBytes() / kBlock);
  WriteU32(FProduction ? kMdxNextBlockAt : kNdxNextBlockAt, block + blocks);
  return block;
}

void TDbasePageStore::FreePage(std::uint32_t page) {
  // A single-index file keeps no free list: its page stays unused.
  if (!FProduction) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(PageBytes()), 0);
  // The freed page is zeroed, so AllocatePage sees no keys, and it names the old head as its next.
  // It is written before the header, so a failed write leaves the list as it was.
  StoreU32LE(bytes.data() + kNextFreeInPageAt, ReadU32(kFreeListAt));
  Write(std::int64_t{page} * kBlock, bytes);
  WriteU32(kFreeListAt, page);
}

}  // namespace varkelo
