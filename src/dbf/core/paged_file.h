// The file layer under the table, memo and index files: a file seen as an
// optional header followed by pages of equal size, opened in one of eight
// modes with their sharing, with a header buffer that is read at open and
// written back, positioned record and block transfers, the record count taken
// from the file size, and byte-range locks on pages.
//
// How a derived file uses it:
// - While inactive: SetFileName, SetMode (a TPagedFileMode), SetAutoCreate
//   when a missing file may be made (memo files), and in the memory modes
//   SetMemoryStream. Then OpenFile.
// - SetHeaderSize(n) reads n bytes at HeaderOffset() into Header() (zeros past
//   the end of the file). Change bytes there and call WriteHeader: shared modes
//   write it at once, the others at FlushHeader or CloseFile.
// - A table calls SetRecordSize(record length): pages count from behind the
//   header, so record n (from 1) lies at header size + (n - 1) * record size,
//   in 64-bit offsets. Memo and index files call SetPageOffsetByHeader(false)
//   and SetRecordSize(block length): page n lies at n * page size.
// - ReadRecord/WriteRecord move one record in one positioned transfer;
//   ReadWholeRecord tells whether a complete record arrived (a record cut short
//   by another program is not there). RecordCount follows the file size, asked
//   anew on every call in the shared modes; IsRecordPresent is the cursor test.
//   SetReadAhead lets a tool that reads a whole table once skip the transfer
//   per record.
// - LockPage(n, wait)/UnlockPage(n) lock one byte at VirtualLockOffset(n)
//   (0xEFFFFFFE - n: the table, page 0 being its header) or, after
//   SetVirtualLocks(false), the page's real byte range (memo and index files).
//   Exclusive and memory modes take no locks (NeedLocks() is false).
// - Writes never throw: a short write sets WriteError(); CheckWriteError turns a
//   set flag into EDbfWriteError "Error while writing occurred. (Disk full?)".
// - A derived class that overrides CloseFile must call CloseFile from its own
//   destructor; the base destructor can only run the base close.
//
// Locks are Linux open-file-description locks: advisory, so they order only the
// programs that take them (this one and cooperating ones); reads are never
// blocked by them. The sharing of the modes is emulated the same way, with a
// lock on one byte far beyond any data: exclusive openers take it exclusively,
// shared read-write openers take it shared. A program that takes no such lock
// is not kept out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/file_handle.h"

namespace varkelo {

enum TPagedFileMode {
  pfNone,
  pfMemoryCreate,
  pfMemoryOpen,
  pfExclusiveCreate,
  pfExclusiveOpen,
  pfReadWriteCreate,
  pfReadWriteOpen,
  pfReadOnly
};

inline constexpr char kWriteErrorMessage[] = "Error while writing occurred. (Disk full?)";
inline constexpr std::uint8_t kEofMarker = 0x1A;

class TPagedFile {
 public:
  TPagedFile();
  virtual ~TPagedFile();
  TPagedFile(const TPagedFile&) = delete;
  TPagedFile& operator=(const TPagedFile&) = delete;

  // Ignored while active.
  void SetFileName(std::string fileName);
  const std::string& FileName() const { return FFileName; }
  void SetMode(TPagedFileMode mode);
  TPagedFileMode Mode() const { return FMode; }
  void SetAutoCreate(bool autoCreate) { FAutoCreate = autoCreate; }
  bool AutoCreate() const { return FAutoCreate; }
  // Backing store of the memory modes; it stays the caller's. Ignored while active.
  void SetMemoryStream(std::string* stream);

  // Raises "Open: file not found: "%s"." (Exception) for a missing file that
  // may not be created, EFOpenError "Unable to open file "%s"" when the
  // system or another opener refuses the access or a missing file cannot be made.
  virtual void OpenFile();
  virtual void CloseFile();
  bool IsActive() const { return FActive; }

  std::int32_t HeaderOffset() const { return FHeaderOffset; }
  virtual void SetHeaderOffset(std::int32_t offset);
  std::int32_t HeaderSize() const { return FHeaderSize; }
  virtual void SetHeaderSize(std::int32_t size);
  std::span<std::uint8_t> Header() { return FHeader; }
  std::span<const std::uint8_t> Header() const { return FHeader; }
  void ReadHeader();
  virtual void WriteHeader();
  void FlushHeader();
  bool HeaderModified() const { return FHeaderModified; }

  std::int32_t RecordSize() const { return FRecordSize; }
  // Sets the page size as well.
  virtual void SetRecordSize(std::int32_t size);
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t size);
  bool PageOffsetByHeader() const { return FPageOffsetByHeader; }
  virtual void SetPageOffsetByHeader(bool byHeader);
  std::int64_t CalcPageOffset(std::int32_t page) const;

  // A read short of count means the end of the file or a failure; it never
  // extends what the file is thought to hold.
  std::size_t ReadBlock(void* destination, std::size_t count, std::int64_t offset);
  // ReadBlock through the read-ahead window (SetReadAhead), for readers that
  // go through a file mostly front to back (memos in record order): a range
  // inside the window is copied from it; one that starts inside it, or not
  // far behind its end, refills it from there; any other is read by itself,
  // and the window waits there for the next.
  std::size_t ReadBlockAhead(void* destination, std::size_t count, std::int64_t offset);
  // The size of the file as last seen, asked again only when `end` lies
  // beyond it or nothing was seen yet: for readers that must not reach past
  // the end, and need not see every growth of it.
  std::int64_t SizeReaching(std::int64_t end);
  // Sets the write-error flag when fewer than count bytes were written.
  std::size_t WriteBlock(const void* source, std::size_t count, std::int64_t offset);
  // One byte at the position behind the last transfer; 0 past the end of the file.
  std::uint8_t ReadChar();

  // The bytes that arrived; the rest of the destination is zero-filled.
  virtual std::size_t ReadRecord(std::int32_t recNo, void* destination);
  // True when a complete record arrived.
  bool ReadWholeRecord(std::int32_t recNo, void* destination);
  virtual void WriteRecord(std::int32_t recNo, const void* source);
  // Off (0) by default: every record read is a transfer of its own, so
  // changes by other programs show at once. A tool that walks a whole table
  // once may have records served from a window of this many bytes, read in
  // one transfer; writes through this object drop the window.
  void SetReadAhead(std::size_t bytes);

  std::int32_t RecordCount();
  // Cuts or extends the file to hold exactly count pages.
  void SetRecordCount(std::int32_t count);
  // 0 <= recNo <= the record count last seen; the count is asked again only
  // when recNo lies beyond it (or always outside the shared modes).
  bool IsRecordPresent(std::int32_t recNo);

  // Writes the end-of-file marker at offset only where the file ends at or
  // before it: bytes that are already there (the marker itself, or the start
  // of a partial record left by another program) are kept.
  void WriteEofMarker(std::int64_t offset);

  // The file's current size (asked of the system), -1 when it cannot tell.
  std::int64_t FileSize() const;

  bool IsSharedAccess() const;
  bool FileCreated() const;
  bool NeedLocks() const { return FNeedLocks; }
  bool VirtualLocks() const { return FVirtualLocks; }
  void SetVirtualLocks(bool virtualLocks) { FVirtualLocks = virtualLocks; }

  static std::uint32_t VirtualLockOffset(std::int32_t page);
  bool LockPage(std::int32_t page, bool wait);
  bool UnlockPage(std::int32_t page);
  // With wait, a range held by someone else is tried again every 10 ms, at most
  // for LockWaitLimit(); any other refusal ends at once.
  virtual bool LockSection(std::int64_t offset, std::int64_t length, bool wait);
  virtual bool UnlockSection(std::int64_t offset, std::int64_t length);
  std::chrono::milliseconds LockWaitLimit() const { return FLockWaitLimit; }
  void SetLockWaitLimit(std::chrono::milliseconds limit) { FLockWaitLimit = limit; }

  bool WriteError() const { return FWriteError; }
  void ResetError() { FWriteError = false; }
  // When the write-error flag is set: clears it and raises EDbfWriteError.
  void CheckWriteError();

  // Nothing to do at this level.
  virtual void Flush();

 private:
  bool IsMemoryMode() const;
  void OpenPhysicalFile();
  void RefreshCachedSize();
  void RecalcRecordCount();
  // The byte at an offset, the read position left where it was.
  std::uint8_t ByteAt(std::int64_t offset);

  TFileHandle FFile;
  std::string* FMemory = nullptr;
  std::string FOwnMemory;
  std::int32_t FHeaderOffset = 0;
  std::int32_t FHeaderSize = 0;
  std::int32_t FRecordSize = 0;
  std::int32_t FPageSize = 0;
  std::int32_t FRecordCount = 0;
  std::int64_t FCachedSize = 0;
  std::int32_t FCachedRecordCount = 0;
  std::int64_t FPosition = 0;
  std::vector<std::uint8_t> FHeader;
  std::vector<std::uint8_t> FWindow;
  std::int64_t FWindowStart = 0;
  std::size_t FWindowFilled = 0;
  // The size SizeReaching last asked for; -1 before.
  std::int64_t FSeenSize = -1;
  bool FActive = false;
  bool FNeedRecalc = false;
  bool FHeaderModified = false;
  bool FPageOffsetByHeader = true;
  TPagedFileMode FMode = pfReadOnly;
  TPagedFileMode FUserMode = pfNone;
  bool FAutoCreate = false;
  bool FNeedLocks = false;
  bool FVirtualLocks = true;
  std::string FFileName;
  bool FWriteError = false;
  std::chrono::milliseconds FLockWaitLimit{10000};
};

}  // namespace varkelo
