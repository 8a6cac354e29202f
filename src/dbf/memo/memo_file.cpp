// Opening a memo file, reading a memo into bytes and storing one.
#include "dbf/memo/memo_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/exceptions.h"

namespace varkelo {
namespace {

constexpr std::uint8_t kTerminator = 0x1A;

bool EndsMemo(std::uint8_t afterTerminator) {
  return afterTerminator == kTerminator || afterTerminator == 0;
}

}  // namespace

TMemoFile::~TMemoFile() {
  Close();
}

void TMemoFile::SetDbfVersion(TXBaseVersion version) {
  FDbfVersion = version;
  FEmptySpaceFiller = IsFoxKind(FDbfVersion) ? 0 : ' ';
}

std::int32_t TMemoFile::DefaultBlockLength() const {
  return IsFoxKind(FDbfVersion) ? 64 : 512;
}

std::int32_t TMemoFile::FirstBlockBehindHeader() const {
  const std::int32_t length = BlockLength();
  return length <= 0 ? 1 : (kMemoHeaderSize + length - 1) / length;
}

void TMemoFile::Open() {
  if (FOpened) return;
  SetPageOffsetByHeader(false);
  if (HasFile()) {
    OpenFile();
    SetHeaderSize(kMemoHeaderSize);
    if (FDbfVersion == xBaseIII) Header()[16] = 3;
    SetVirtualLocks(false);
    const bool created = FileCreated();
    if (created) SetBlockLen(FMemoRecordSize);
    std::int32_t blockLength = GetBlockLen();
    if (blockLength <= 0) {
      blockLength = DefaultBlockLength();
      SetBlockLen(blockLength);
      WriteHeader();
    }
    SetRecordSize(blockLength);
    if (created) {
      // The first memo goes behind the header, whatever the block length.
      SetNextFreeBlock(static_cast<std::uint32_t>(FirstBlockBehindHeader()));
      WriteHeader();
    }
    // Room for a block's own 8-byte header even when blocks are shorter.
    FBuffer.assign(static_cast<std::size_t>(std::max(blockLength, 8)) + 2, 0);
  }
  FOpened = true;
}

void TMemoFile::Close() {
  if (!FOpened) return;
  if (HasFile()) CloseFile();
  FBuffer.clear();
  FOpened = false;
}

void TMemoFile::ReadMemo(std::int32_t blockNo, std::string& destination) {
  destination.clear();
  const std::int32_t blockLength = BlockLength();
  if (!FOpened || !HasFile() || blockNo <= 0 || blockLength <= 0) return;
  const std::int64_t offset = std::int64_t{blockNo} * blockLength;
  const std::size_t headLength = FBuffer.size() - 2;
  const std::size_t got = ReadBlockAhead(FBuffer.data(), headLength, offset);
  if (got == 0) return;
  std::fill(FBuffer.begin() + static_cast<std::ptrdiff_t>(got), FBuffer.end(), std::uint8_t{0});
  if (const std::optional<std::int64_t> length = GetMemoSize()) {
    ReadLengthKnown(offset, *length, destination);
  } else {
    ReadToTerminator(offset, destination);
  }
}

void TMemoFile::ReadLengthKnown(std::int64_t offset, std::int64_t length,
                                std::string& destination) {
  // The contents run on from byte 8 of the first block through the following
  // blocks; a stored length is believed only as far as the file goes.
  const std::int64_t start = offset + 8;
  const std::int64_t available = SizeReaching(start + length) - start;
  length = std::min(length, available);
  if (length <= 0) return;
  destination.resize(static_cast<std::size_t>(length));
  destination.resize(ReadBlockAhead(destination.data(), destination.size(), start));
}

void TMemoFile::ReadToTerminator(std::int64_t offset, std::string& destination) {
  // Ends at the first 0x1A followed by 0x1A or 0x00, also when the pair
  // straddles two blocks, or at the end of the file (which counts as a 0x00
  // after the last byte, so a 0x1A there ends the memo too).
  const auto blockLength = static_cast<std::size_t>(BlockLength());
  std::vector<std::uint8_t> block(blockLength);
  bool lastWasTerminator = false;
  for (std::int64_t position = offset;; position += static_cast<std::int64_t>(blockLength)) {
    const std::size_t got = ReadBlockAhead(block.data(), blockLength, position);
    if (got == 0) {
      if (lastWasTerminator) destination.pop_back();
      return;
    }
    if (lastWasTerminator && EndsMemo(block[0])) {
      destination.pop_back();
      return;
    }
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] != kTerminator) continue;
      const bool atEnd = i + 1 == got;
      if ((atEnd && got < blockLength) || (!atEnd && EndsMemo(block[i + 1]))) {
        destination.append(reinterpret_cast<const char*>(block.data()), i);
        return;
      }
    }
    destination.append(reinterpret_cast<const char*>(block.data()), got);
    if (got < blockLength) return;
    lastWasTerminator = block[got - 1] == kTerminator;
  }
}

std::int32_t TMemoFile::AllocateBlocks(std::int64_t blockCount) {
  const std::int32_t blockLength = BlockLength();
  // Behind the header, behind what the header counts as used and behind the
  // end of the file, so no stored byte is ever overwritten.
  const std::int64_t fileSize = std::max<std::int64_t>(FileSize(), 0);
  const std::int64_t first = std::max<std::int64_t>(
      {FirstBlockBehindHeader(), GetNextFreeBlock(), (fileSize + blockLength - 1) / blockLength});
  if (first + blockCount > std::numeric_limits<std::int32_t>::max())
    throw EDbfWriteError(kWriteErrorMessage);
  SetNextFreeBlock(static_cast<std::uint32_t>(first + blockCount));
  return static_cast<std::int32_t>(first);
}

std::int32_t TMemoFile::WriteMemo(std::int32_t oldBlock, std::int64_t oldLength,
                                  std::string_view contents) {
  if (!FOpened || !HasFile() || contents.empty()) return 0;
  ResetError();
  // Lengths are stored in 32 bits.
  if (contents.size() > std::numeric_limits<std::int32_t>::max() - 16)
    throw EDbfWriteError(kWriteErrorMessage);
  const std::int64_t blockLength = BlockLength();
  std::string image = MemoImage(contents);
  const std::int64_t overhead = static_cast<std::int64_t>(image.size() - contents.size());
  const std::int64_t blockCount =
      (static_cast<std::int64_t>(image.size()) + blockLength - 1) / blockLength;
  image.resize(static_cast<std::size_t>(blockCount * blockLength),
               static_cast<char>(FEmptySpaceFiller));

  std::int32_t block = oldBlock;
  const bool fitsOld = oldBlock > 0 && oldLength > 0 &&
                       blockCount <= (oldLength + overhead + blockLength - 1) / blockLength;
  if (!fitsOld) {
    // Other programs may be adding memos: take the header's first block, read
    // the next free block afresh, move it on and write it back.
    if (!LockPage(0, true)) throw EDbfWriteError(kWriteErrorMessage);
    try {
      ReadHeader();
      block = AllocateBlocks(blockCount);
      WriteHeader();
    } catch (...) {
      UnlockPage(0);
      throw;
    }
    UnlockPage(0);
  }
  WriteBlock(image.data(), image.size(), std::int64_t{block} * blockLength);
  CheckWriteError();
  return block;
}

}  // namespace varkelo
