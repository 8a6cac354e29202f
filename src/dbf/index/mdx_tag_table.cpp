/*
 * Builds and edits the 2048-byte header of a production index in place. NewMdxHeader writes a
 * tagless header. AppendTagEntry and RemoveTagEntry change the entries and the tag count, then
 * RelinkThreads rebuilds every tag's name links from scratch and the update date is stamped again.
 * Entry offsets follow the layout byte (ShapeOf) and the stride follows the entry-size byte, so
 * both must be set before any entry is touched.
 */
#include "dbf/index/mdx_tag_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/date_time.h"
#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::size_t kLayoutAt = 0;
constexpr std::size_t kCreatedAt = 1;
constexpr std::size_t kTableNameAt = 4;
constexpr std::size_t kTableNameSize = 16;
constexpr std::size_t kBlocksPerPageAt = 20;
constexpr std::size_t kPageBytesAt = 22;
constexpr std::size_t kProductionAt = 24;
constexpr std::size_t kSlotsAt = 25;
constexpr std::size_t kEntrySizeAt = 26;
constexpr std::size_t kTagCountAt = 28;
constexpr std::size_t kLanguageIdAt = 31;
constexpr std::size_t kNextBlockAt = 40;
constexpr std::size_t kUpdatedAt = 44;
constexpr std::size_t kTagTableAt = 512;

struct TEntryShape {
  std::size_t NameSize;
  std::size_t KeyFormatAt;
};

TEntryShape ShapeOf(std::span<const std::uint8_t> header) {
  // Layout 3, which is written for dBase 7, gives a 33-byte name with the key format byte at 37.
  // Any other value gives an 11-byte name and the byte at 15. Names start at entry byte 4.
  return header[kLayoutAt] == 3 ? TEntryShape{33, 37} : TEntryShape{11, 15};
}

std::size_t EntryAt(std::span<const std::uint8_t> header, int tag) {
  // Entry 0 of the table is skipped: with 32-byte entries, tag 0 starts at 544 and tag 2 at 608.
  return kTagTableAt + header[kEntrySizeAt] * static_cast<std::size_t>(tag + 1);
}

std::string NameAt(std::span<const std::uint8_t> header, int tag) {
  const auto* name = reinterpret_cast<const char*>(header.data() + EntryAt(header, tag) + 4);
  // Stops at the first zero byte or at the name size, because a name that fills the whole field
  // has no terminator.
  return std::string(name, strnlen(name, ShapeOf(header).NameSize));
}

void StampDate(std::span<std::uint8_t> header, std::size_t at) {
  const TDateParts today = DecodeDate(Now());
  // The year is kept as an offset from 1900, clamped to fit one byte.
  header[at] = static_cast<std::uint8_t>(std::clamp(today.Year - 1900, 0, 255));
  header[at + 1] = static_cast<std::uint8_t>(today.Month);
  header[at + 2] = static_cast<std::uint8_t>(today.Day);
}

// The name tree of the tags in use: each tag hangs below the first one,
// left for a smaller name, right for a larger, as they come in tag order.
void RelinkThreads(std::span<std::uint8_t> header) {
  const int count = LoadU16LE(&header[kTagCountAt]);
  const std::size_t threadsAt = ShapeOf(header).KeyFormatAt + 1;
  // All three links are cleared first, because tag numbers may have shifted since the last
  // rebuild.
  for (int tag = 0; tag < count; ++tag)
    std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(EntryAt(header, tag) + threadsAt), 3,
                std::uint8_t{0});
  // Tag 0 is the root. Each later tag descends from it, with equal names going right, and hangs on
  // the first empty side. With names B, A, C: A fills the root's smaller link with 2 and gets
  // backward link 1; C fills the root's larger link with 3.
  for (int tag = 1; tag < count; ++tag) {
    const std::string name = NameAt(header, tag);
    int parent = 0;
    for (;;) {
      const std::size_t at = EntryAt(header, parent) + threadsAt;
      const std::size_t side = name < NameAt(header, parent) ? 0 : 1;
      const int next = header[at + side];
      if (next == 0) {
        header[at + side] = static_cast<std::uint8_t>(tag + 1);
        header[EntryAt(header, tag) + threadsAt + 2] = static_cast<std::uint8_t>(parent + 1);
        break;
      }
      parent = next - 1;
    }
  }
}

}  // namespace

std::string NewMdxHeader(bool dbase7, const std::string& tableName, std::uint8_t languageId) {
  std::string bytes(kMdxHeaderBytes, '\0');
  const std::span<std::uint8_t> header(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  header[kLayoutAt] = dbase7 ? 3 : 2;
  StampDate(header, kCreatedAt);
  // A name longer than 16 bytes is cut, and the rest of the field stays zero.
  std::copy_n(tableName.begin(), std::min(tableName.size(), kTableNameSize),
              header.begin() + kTableNameAt);
  StoreU16LE(&header[kBlocksPerPageAt], 2);
  StoreU16LE(&header[kPageBytesAt], 1024);
  header[kProductionAt] = 1;
  header[kSlotsAt] = 48;
  header[kEntrySizeAt] = dbase7 ? 48 : 32;
  header[kLanguageIdAt] = languageId;
  StoreU32LE(&header[kNextBlockAt], kMdxFirstFreeBlock);
  StampDate(header, kUpdatedAt);
  return bytes;
}

void AppendTagEntry(std::span<std::uint8_t> header, const TMdxTagEntry& entry) {
  const int count = LoadU16LE(&header[kTagCountAt]);
  const TEntryShape shape = ShapeOf(header);
  const std::size_t at = EntryAt(header, count);
  std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(at), header[kEntrySizeAt],
              std::uint8_t{0});
  StoreU32LE(&header[at], entry.HeaderBlock);
  std::copy_n(entry.Name.begin(), std::min(entry.Name.size(), shape.NameSize),
              header.begin() + static_cast<std::ptrdiff_t>(at + 4));
  header[at + shape.KeyFormatAt] = entry.KeyFormat;
  header[at + shape.KeyFormatAt + 5] = static_cast<std::uint8_t>(entry.KeyType);
  // The count is stored before relinking, because RelinkThreads reads it.
  StoreU16LE(&header[kTagCountAt], static_cast<std::uint16_t>(count + 1));
  RelinkThreads(header);
  StampDate(header, kUpdatedAt);
}

void RemoveTagEntry(std::span<std::uint8_t> header, int tag) {
  const int count = LoadU16LE(&header[kTagCountAt]);
  const std::size_t size = header[kEntrySizeAt];
  // Later entries move down one place, so their tag numbers drop by one. The emptied last slot is
  // zeroed.
  for (int i = tag; i + 1 < count; ++i)
    std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(EntryAt(header, i + 1)), size,
                header.begin() + static_cast<std::ptrdiff_t>(EntryAt(header, i)));
  std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(EntryAt(header, count - 1)), size,
              std::uint8_t{0});
  StoreU16LE(&header[kTagCountAt], static_cast<std::uint16_t>(count - 1));
  RelinkThreads(header);
  StampDate(header, kUpdatedAt);
}

}  // namespace varkelo
