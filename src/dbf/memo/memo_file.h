// The memo file of a table: the contents of memo, general, picture and blob
// fields, stored as runs of fixed-size blocks behind a 512-byte header, found
// by the block number a record keeps. This base class reads and writes whole
// memos; the variants (memo_file_variants.h) know their header and block layout.
//
// Use: set the file name, the mode (the table's), SetAutoCreate(true) when a
// missing file may be made, SetDbfVersion and SetMemoRecordSize (0: the block
// length comes from the file's header), then Open. ReadMemo never raises:
// a damaged reference or file gives an empty or shortened memo, never more
// bytes than the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/core/paged_file.h"
#include "dbf/core/xbase_version.h"

namespace varkelo {

inline constexpr std::int32_t kMemoHeaderSize = 512;

class TMemoFile : public TPagedFile {
 public:
  TMemoFile() = default;
  ~TMemoFile() override;

  void SetDbfVersion(TXBaseVersion version);
  TXBaseVersion DbfVersion() const { return FDbfVersion; }
  std::uint8_t EmptySpaceFiller() const { return FEmptySpaceFiller; }
  // Block length asked for a file created at open; 0 leaves it to the variant.
  void SetMemoRecordSize(std::int32_t size) { FMemoRecordSize = size; }
  // dBase memos written in the dBase III layout (contents ended by 0x1A 0x1A)
  // rather than with the dBase IV block header: what the table's version byte
  // announces to other programs, whatever the table's kind.
  void SetWritesDbaseIIIBlocks(bool value) { FWritesDbaseIIIBlocks = value; }
  bool WritesDbaseIIIBlocks() const { return FWritesDbaseIIIBlocks; }

  void Open();
  void Close();
  bool Opened() const { return FOpened; }
  // The block length in use after Open (0 for the null memo file).
  std::int32_t BlockLength() const { return RecordSize(); }

  // Replaces destination by the memo starting at the block; empty when there
  // is none (block 0 or below, block past the end of the file).
  void ReadMemo(std::int32_t blockNo, std::string& destination);
  // Whether the file reaches the block: a memo at a block it does not
  // reach is lost (as after an empty memo file was made for the table).
  bool HoldsBlock(std::int32_t blockNo) const {
    return blockNo > 0 && BlockLength() > 0 && std::int64_t{blockNo} * BlockLength() < FileSize();
  }

  // Stores the contents as one memo and returns the block number for the
  // record (0 for empty contents). The memo's old blocks (oldBlock, which held
  // oldLength bytes of contents) are reused when the new memo fits in them;
  // otherwise it goes behind everything the file holds and the header's next
  // free block moves on. Raises EDbfWriteError when a write fails.
  std::int32_t WriteMemo(std::int32_t oldBlock, std::int64_t oldLength, std::string_view contents);

  virtual std::int32_t GetBlockLen() const = 0;
  // Length of the memo whose first block is in the block buffer; empty when
  // the variant must scan for the terminator.
  virtual std::optional<std::int64_t> GetMemoSize() const = 0;
  virtual std::uint32_t GetNextFreeBlock() const = 0;
  virtual void SetNextFreeBlock(std::uint32_t block) = 0;
  virtual void SetBlockLen(std::int32_t length) = 0;

 protected:
  // False for the stand-in of a missing memo file, which opens nothing.
  virtual bool HasFile() const { return true; }
  // The bytes of one stored memo (block header, contents, terminator), before
  // the filling of its last block.
  virtual std::string MemoImage(std::string_view contents) const = 0;
  // Block length taken when a header holds 0.
  std::int32_t DefaultBlockLength() const;
  // The first bytes of the memo's first block, as read by ReadMemo.
  const std::vector<std::uint8_t>& Buffer() const { return FBuffer; }

 private:
  void ReadLengthKnown(std::int64_t offset, std::int64_t length, std::string& destination);
  void ReadToTerminator(std::int64_t offset, std::string& destination);
  std::int32_t FirstBlockBehindHeader() const;
  std::int32_t AllocateBlocks(std::int64_t blockCount);

  TXBaseVersion FDbfVersion = xUnknown;
  std::uint8_t FEmptySpaceFiller = ' ';
  std::int32_t FMemoRecordSize = 0;
  bool FWritesDbaseIIIBlocks = false;
  bool FOpened = false;
  std::vector<std::uint8_t> FBuffer;
};

}  // namespace varkelo
