/*
 * Gives one compact-index tag a page store over a paged file. Nodes are named by their byte
 * offset. The tag's root offset is the first four bytes at the tag header's offset: Refresh loads
 * it, and the constructor calls Refresh, into FRoot. Every write goes through Write, which turns
 * the file's error flag into EDbfWriteError. AllocatePage extends the file by a zeroed node at
 * once.
 */
#include "dbf/index/cdx_page_store.h"

#include <algorithm>
#include <vector>

#include "base/exceptions.h"
#include "dbf/core/dbf_common.h"
#include "dbf/index/cdx_node.h"
#include "dbf/index/dbase_page_store.h"
#include "dbf/index/index_node.h"

namespace varkelo {

namespace {

constexpr std::int64_t kNodeBytes = static_cast<std::int64_t>(kCdxNodeSize);
constexpr char kNodeOutside[] =
    "A compact index node lies outside the file or off a 512-byte page.";

}  // namespace

TCdxPageStore::TCdxPageStore(TPagedFile& file, std::uint32_t tagHeaderAt)
    : FFile(file), FTagHeaderAt(tagHeaderAt) {
  Refresh();
}

void TCdxPageStore::Refresh() {
  std::uint8_t bytes[4] = {};
  // The array starts zeroed, so bytes a short read leaves unfilled give 0, which HasRoot treats as
  // no root.
  FFile.ReadBlock(bytes, sizeof bytes, FTagHeaderAt);
  FRoot = LoadU32LE(bytes);
}

bool TCdxPageStore::HasRoot() const {
  // A tag's root never lies in the file's first node, the directory's header.
  return FRoot != kCdxNoNode && FRoot != 0;
}

void TCdxPageStore::Write(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  // The flag is cleared first so an earlier failure is not blamed on this write, and again before
  // throwing so the next write starts clean.
  FFile.ResetError();
  FFile.WriteBlock(bytes.data(), bytes.size(), offset);
  if (FFile.WriteError()) {
    FFile.ResetError();
    throw EDbfWriteError(kIndexWriteError);
  }
}

void TCdxPageStore::SetRoot(std::uint32_t page) {
  std::uint8_t bytes[4];
  StoreU32LE(bytes, page);
  Write(FTagHeaderAt, bytes);
  // The cache changes only after the write succeeded; a throw leaves FRoot at the old root.
  FRoot = page;
}

void TCdxPageStore::ClearRoot() {
  SetRoot(kCdxNoNode);
}

void TCdxPageStore::ReadPage(std::uint32_t page, std::span<std::uint8_t> bytes) {
  // A node that does not lie whole in the file reads short.
  if (page == 0 || page % kNodeBytes != 0 ||
      FFile.ReadBlock(bytes.data(), bytes.size(), page) != bytes.size())
    throw EIndexDamaged(kNodeOutside);
}

void TCdxPageStore::WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes) {
  Write(page, bytes);
}

std::uint32_t TCdxPageStore::AllocatePage() {
  const std::int64_t size = std::max<std::int64_t>(FFile.FileSize(), 0);
  // Rounds the file size up to a whole node: a 1300-byte file gives (1300 + 511) / 512 * 512 =
  // 1536.
  const std::int64_t at = (size + kNodeBytes - 1) / kNodeBytes * kNodeBytes;
  if (at + kNodeBytes > std::int64_t{kCdxNoNode}) throw EDbfWriteError(kIndexWriteError);
  const std::vector<std::uint8_t> node(kCdxNodeSize, 0);
  Write(at, node);
  return static_cast<std::uint32_t>(at);
}

}  // namespace varkelo
