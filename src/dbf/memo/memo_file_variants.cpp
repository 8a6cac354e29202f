// Header fields and block layouts of the dBase and FoxPro memo files.
#include "dbf/memo/memo_file_variants.h"

#include <algorithm>

namespace varkelo {
namespace {

// Reads four bytes with the first as least significant: {0x00,0x02,0x00,0x00} gives 512. The dBase
// header numbers use this order.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Reads four bytes with the first as most significant, the order of every FoxPro number here:
// {0x00,0x00,0x02,0x00} gives 512.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[0]} << 24;
}

void PutLittleEndian32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBigEndian32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void AppendLittleEndian32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void AppendBigEndian32(std::string& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Compared with the first four bytes of a block to tell a dBase IV block header from dBase III
// contents, and written at the start of each dBase IV memo image.
constexpr std::uint8_t kDbaseBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
// FoxPro's record type of a text memo.
constexpr std::uint32_t kFoxProTextMemo = 1;

}  // namespace

// The header is the first 512 bytes read at open; before that it is empty and
// every header field reads as 0.

std::int32_t TDbaseMemoFile::GetBlockLen() const {
  // dBase III files have a fixed block length of 512 and keep none in the header. Otherwise bytes
  // 20 and 21 hold it low byte first, so 0x00 0x02 gives 512. A header shorter than 22 bytes, as
  // before Open, gives 0.
  if (DbfVersion() == xBaseIII) return kMemoHeaderSize;
  const auto header = Header();
  if (header.size() < 22) return 0;
  return header[20] | header[21] << 8;
}

std::optional<std::int64_t> TDbaseMemoFile::GetMemoSize() const {
  const auto& block = Buffer();
  // dBase III blocks have no header; a block that starts with the mark has
  // its length, whatever the table's kind says.
  if (block.size() < 8 || !std::equal(kDbaseBlockMark, kDbaseBlockMark + 4, block.begin())) {
    return std::nullopt;
  }
  // The stored length counts the 8-byte block header, so a stored 108 gives 100 bytes of contents.
  return std::int64_t{LittleEndian32(block.data() + 4)} - 8;
}

std::uint32_t TDbaseMemoFile::GetNextFreeBlock() const {
  const auto header = Header();
  return header.size() < 4 ? 0 : LittleEndian32(header.data());
}

void TDbaseMemoFile::SetNextFreeBlock(std::uint32_t block) {
  const auto header = Header();
  if (header.size() >= 4) PutLittleEndian32(header.data(), block);
}

void TDbaseMemoFile::SetBlockLen(std::int32_t length) {
  const auto header = Header();
  // A dBase III header has no block length to write, matching the fixed 512 that GetBlockLen
  // gives.
  if (DbfVersion() == xBaseIII || header.size() < 22) return;
  header[20] = static_cast<std::uint8_t>(length);
  header[21] = static_cast<std::uint8_t>(length >> 8);
}

std::string TDbaseMemoFile::MemoImage(std::string_view contents) const {
  std::string image;
  // This layout keeps no length, so GetMemoSize gives none for it and the contents are read up to
  // the 0x1A 0x1A terminator.
  if (DbfVersion() == xBaseIII || WritesDbaseIIIBlocks()) {
    image.append(contents);
    image.append("\x1A\x1A");
  } else {
    image.append(reinterpret_cast<const char*>(kDbaseBlockMark), 4);
    // The length includes the 8 header bytes, the reverse of GetMemoSize: 100 bytes of contents
    // store 108.
    AppendLittleEndian32(image, static_cast<std::uint32_t>(contents.size() + 8));
    image.append(contents);
  }
  return image;
}

std::int32_t TFoxProMemoFile::GetBlockLen() const {
  const auto header = Header();
  if (header.size() < 8) return 0;
  // FoxPro keeps the block length big-endian in bytes 6 and 7, so 0x00 0x40 gives 64.
  return header[6] << 8 | header[7];
}

std::optional<std::int64_t> TFoxProMemoFile::GetMemoSize() const {
  const auto& block = Buffer();
  // A buffer too short for the block header gives length 0, an empty memo, rather than a scan for
  // a terminator.
  if (block.size() < 8) return 0;
  return std::int64_t{BigEndian32(block.data() + 4)};
}

std::uint32_t TFoxProMemoFile::GetNextFreeBlock() const {
  const auto header = Header();
  return header.size() < 4 ? 0 : BigEndian32(header.data());
}

void TFoxProMemoFile::SetNextFreeBlock(std::uint32_t block) {
  const auto header = Header();
  if (header.size() >= 4) PutBigEndian32(header.data(), block);
}

void TFoxProMemoFile::SetBlockLen(std::int32_t length) {
  const auto header = Header();
  if (header.size() < 8) return;
  header[6] = static_cast<std::uint8_t>(length >> 8);
  header[7] = static_cast<std::uint8_t>(length);
}

std::string TFoxProMemoFile::MemoImage(std::string_view contents) const {
  std::string image;
  // The record type, then the contents' length without the 8 header bytes, then the contents, with
  // no terminator.
  AppendBigEndian32(image, kFoxProTextMemo);
  AppendBigEndian32(image, static_cast<std::uint32_t>(contents.size()));
  image.append(contents);
  return image;
}

std::unique_ptr<TMemoFile> NewMemoFile(TXBaseVersion version, bool readOnlyAndMissing) {
  std::unique_ptr<TMemoFile> memo;
  // A missing memo file of a read-only table wins over the version: the null file is chosen even
  // for FoxPro kinds.
  if (readOnlyAndMissing) {
    memo = std::make_unique<TNullMemoFile>();
  } else if (IsFoxKind(version)) {
    memo = std::make_unique<TFoxProMemoFile>();
  } else {
    memo = std::make_unique<TDbaseMemoFile>();
  }
  memo->SetDbfVersion(version);
  return memo;
}

}  // namespace varkelo
