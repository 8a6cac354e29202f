// The paged file: open modes with their sharing, header buffer, record
// transfers, record count and page locks.
#include "dbf/core/paged_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "base/exceptions.h"

namespace varkelo {
namespace {

// Far beyond any data and beyond the virtual page locks (at most 0xEFFFFFFE),
// so the sharing lock never meets a page lock.
constexpr std::int64_t kShareLockOffset = std::int64_t{1} << 62;

// Pauses between read retries while another program's lock blocks a range, and between attempts in
// LockSection.
constexpr auto kReadRetryPause = std::chrono::milliseconds(1);
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);

// Turns a byte span into a record count: a negative span (a file shorter than its header) gives 0,
// and a span past the int32 range gives its maximum.
std::int32_t ClampCount(std::int64_t count) {
  if (count < 0) return 0;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TPagedFile::TPagedFile() = default;

// The qualified call runs the base close, which writes a modified header back before the file is
// closed.
TPagedFile::~TPagedFile() {
  TPagedFile::CloseFile();
}

// These setters do nothing while the file is open, so the name, mode and stream stay the ones the
// open used.
void TPagedFile::SetFileName(std::string fileName) {
  if (!FActive) FFileName = std::move(fileName);
}

void TPagedFile::SetMode(TPagedFileMode mode) {
  if (!FActive) FMode = mode;
}

void TPagedFile::SetMemoryStream(std::string* stream) {
  if (!FActive) FMemory = stream;
}

bool TPagedFile::IsMemoryMode() const {
  return FMode == pfMemoryCreate || FMode == pfMemoryOpen;
}

bool TPagedFile::IsSharedAccess() const {
  return FMode == pfReadWriteCreate || FMode == pfReadWriteOpen || FMode == pfReadOnly;
}

bool TPagedFile::FileCreated() const {
  return FMode == pfMemoryCreate || FMode == pfExclusiveCreate || FMode == pfReadWriteCreate;
}

void TPagedFile::OpenFile() {
  if (FActive) return;
  // The caller's mode is kept so that CloseFile and a failed open can restore it, undoing the
  // pfNone and auto-create changes made here.
  FUserMode = FMode;
  if (FMode == pfNone) FMode = pfMemoryCreate;
  if (IsMemoryMode()) {
    // Without a caller's stream the file lives in its own string and is always created empty,
    // whatever memory mode was asked for.
    if (FMemory == nullptr) {
      FMode = pfMemoryCreate;
      FOwnMemory.clear();
      FMemory = &FOwnMemory;
    }
    // Creating in memory empties the caller's stream as well.
    if (FMode == pfMemoryCreate) FMemory->clear();
  } else {
    OpenPhysicalFile();
  }
  // A size of -1 (unknown) is taken as 0.
  FCachedSize = std::max<std::int64_t>(FileSize(), 0);
  FNeedLocks = IsSharedAccess();
  FNeedRecalc = true;
  FPosition = 0;
  // FActive is set before the header is read because ReadHeader and ReadBlock do nothing on an
  // inactive file; an exception from OpenPhysicalFile leaves the file inactive.
  FActive = true;
  if (FHeaderSize > 0) ReadHeader();
}

void TPagedFile::OpenPhysicalFile() {
  if (ProbeFile(FFileName) == TFileProbe::fpMissing) {
    // With auto-create, a missing file turns an open mode into its create mode; read-only becomes
    // shared read-write create.
    if (FAutoCreate) {
      if (FMode == pfExclusiveOpen) FMode = pfExclusiveCreate;
      if (FMode == pfReadWriteOpen || FMode == pfReadOnly) FMode = pfReadWriteCreate;
    }
    if (!FileCreated()) {
      FMode = FUserMode;
      throw Exception("Open: file not found: \"" + FFileName + "\".");
    }
    try {
      // The file is only made here; it is opened below like an existing one.
      TFileHandle::OpenOrCreate(FFileName, TFileAccess::ReadWrite);
    } catch (const EFCreateError&) {
      // A missing folder, say: reported like any refused open.
      FMode = FUserMode;
      throw EFOpenError("Unable to open file \"" + FFileName + "\"");
    }
  }
  try {
    TFileHandle file = TFileHandle::Open(
        FFileName, FMode == pfReadOnly ? TFileAccess::ReadOnly : TFileAccess::ReadWrite);
    // Read-only opens take no sharing lock, so they neither keep others out nor are kept out. An
    // exclusive lock conflicts with any other holder, a shared one only with an exclusive holder.
    if (FMode != pfReadOnly) {
      const bool exclusive = FMode == pfExclusiveCreate || FMode == pfExclusiveOpen;
      const TLockResult share = file.TryLock(
          kShareLockOffset, 1, exclusive ? TLockKind::lkExclusive : TLockKind::lkShared);
      if (share == TLockResult::lrConflict)
        throw EFOpenError("Unable to open file \"" + FFileName + "\"");
    }
    // Emptied only once the sharing allows it, so an open by another holder is never cut.
    if (FileCreated() && !file.Truncate(0))
      throw EFOpenError("Unable to open file \"" + FFileName + "\"");
    // The handle is stored only after locking and emptying succeeded.
    FFile = std::move(file);
  } catch (...) {
    FMode = FUserMode;
    throw;
  }
}

void TPagedFile::CloseFile() {
  if (!FActive) return;
  // The header is written while FActive is still true, since FlushHeader writes nothing on an
  // inactive file.
  FlushHeader();
  FFile.Close();
  // The own string is let go, so a later open without a stream starts from a fresh, cleared one.
  if (FMemory == &FOwnMemory) FMemory = nullptr;
  FMode = FUserMode;
  FActive = false;
  // Cached counts, the window and the seen size are dropped so the next open trusts nothing from
  // this one.
  FCachedRecordCount = 0;
  FWindowFilled = 0;
  FSeenSize = -1;
}

void TPagedFile::Flush() {}

std::int64_t TPagedFile::FileSize() const {
  if (FMemory != nullptr && IsMemoryMode()) return static_cast<std::int64_t>(FMemory->size());
  return FFile.Size();
}

void TPagedFile::SetHeaderOffset(std::int32_t offset) {
  // A pending header is written at the old offset before the offset moves; the buffer is not read
  // again.
  if (offset == FHeaderOffset) return;
  FlushHeader();
  FHeaderOffset = offset;
  FNeedRecalc = true;
}

void TPagedFile::SetHeaderSize(std::int32_t size) {
  size = std::max(size, 0);
  if (size == FHeaderSize) return;
  // A pending header is first written at its old size; the new buffer is then read from the file,
  // or left zero while inactive.
  FlushHeader();
  FHeaderSize = size;
  FHeader.assign(static_cast<std::size_t>(size), 0);
  FNeedRecalc = true;
  ReadHeader();
}

void TPagedFile::ReadHeader() {
  // Pending changes are written before the read overwrites the buffer.
  FlushHeader();
  if (FHeaderSize == 0) return;
  std::fill(FHeader.begin(), FHeader.end(), std::uint8_t{0});
  if (!FActive) return;
  // A read stops at the end of the file: no need to ask for its size first
  // (appends re-read the header each time).
  const std::size_t got = ReadBlock(FHeader.data(), FHeader.size(), FHeaderOffset);
  std::fill(FHeader.begin() + static_cast<std::ptrdiff_t>(got), FHeader.end(), std::uint8_t{0});
}

void TPagedFile::WriteHeader() {
  // Shared modes write at once so other programs see the change; the other modes leave it to
  // FlushHeader or CloseFile.
  FHeaderModified = true;
  if (FNeedLocks) FlushHeader();
}

void TPagedFile::FlushHeader() {
  if (!FHeaderModified) return;
  // The flag is cleared before writing: a short write shows in the write-error flag and is not
  // retried.
  FHeaderModified = false;
  if (!FActive || FHeader.empty()) return;
  WriteBlock(FHeader.data(), FHeader.size(), FHeaderOffset);
}

void TPagedFile::SetRecordSize(std::int32_t size) {
  FRecordSize = std::max(size, 0);
  // The page size follows the record size, so a different page size must be set after this call.
  FPageSize = FRecordSize;
  FNeedRecalc = true;
}

void TPagedFile::SetPageSize(std::int32_t size) {
  FPageSize = std::max(size, 0);
  FNeedRecalc = true;
}

void TPagedFile::SetPageOffsetByHeader(bool byHeader) {
  if (byHeader == FPageOffsetByHeader) return;
  FPageOffsetByHeader = byHeader;
  FNeedRecalc = true;
}

// With the header: header offset 0, header size 65 and 20-byte records put page 3 at 65 + 2 * 20 =
// 105, and page 0 at 0. Without it, 512-byte blocks put page 3 at 1536.
std::int64_t TPagedFile::CalcPageOffset(std::int32_t page) const {
  const std::int64_t pageSize = FPageSize;
  if (!FPageOffsetByHeader) return std::int64_t{page} * pageSize;
  if (page == 0) return 0;
  return std::int64_t{FHeaderOffset} + FHeaderSize + (std::int64_t{page} - 1) * pageSize;
}

std::size_t TPagedFile::ReadBlock(void* destination, std::size_t count, std::int64_t offset) {
  if (!FActive || offset < 0) return 0;
  std::size_t got = 0;
  if (IsMemoryMode()) {
    const auto size = static_cast<std::int64_t>(FMemory->size());
    if (offset < size) {
      got = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(count), size - offset));
      std::memcpy(destination, FMemory->data() + offset, got);
    }
  } else {
    // Another program's lock on the range shows as a lock violation where
    // locks are enforced; wait for it, within the limit.
    auto* bytes = static_cast<std::uint8_t*>(destination);
    // The deadline is set at the first lock violation, so the limit counts from when blocking
    // began. Bytes already read are kept and only the rest is asked for again. Any other result,
    // including a short read at the end of the file, ends the loop.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (;;) {
      const TIoResult result =
          FFile.ReadAt(bytes + got, count - got, offset + static_cast<std::int64_t>(got));
      got += result.Bytes;
      if (!IsLockViolation(result.Error)) break;
      const auto now = std::chrono::steady_clock::now();
      if (!deadline) deadline = now + FLockWaitLimit;
      if (now >= *deadline) break;
      std::this_thread::sleep_for(kReadRetryPause);
    }
  }
  // The position follows the last byte actually read; ReadChar continues from it.
  FPosition = offset + static_cast<std::int64_t>(got);
  return got;
}

std::size_t TPagedFile::WriteBlock(const void* source, std::size_t count, std::int64_t offset) {
  std::size_t put = 0;
  // The read-ahead window is dropped before any write, so it never serves bytes older than this
  // write.
  FWindowFilled = 0;
  if (FActive && offset >= 0) {
    if (IsMemoryMode()) {
      // Writing past the end of a memory stream zero-fills any gap up to the write's end.
      const auto end = static_cast<std::size_t>(offset) + count;
      if (FMemory->size() < end) FMemory->resize(end, '\0');
      if (count > 0) std::memcpy(FMemory->data() + offset, source, count);
      put = count;
    } else {
      put = FFile.WriteAt(source, count, offset).Bytes;
    }
    const std::int64_t end = offset + static_cast<std::int64_t>(put);
    FPosition = end;
    // A write past the known end grows the cached size and forces a recount.
    if (end > FCachedSize) {
      FCachedSize = end;
      FNeedRecalc = true;
    }
  }
  // The flag is also set when the file is inactive or the offset negative, since nothing is
  // written then.
  if (put < count) FWriteError = true;
  return put;
}

std::uint8_t TPagedFile::ByteAt(std::int64_t offset) {
  // The position is saved and restored so this lookup does not disturb a ReadChar sequence.
  const std::int64_t position = FPosition;
  std::uint8_t value = 0;
  ReadBlock(&value, 1, offset);
  FPosition = position;
  return value;
}

std::uint8_t TPagedFile::ReadChar() {
  std::uint8_t value = 0;
  ReadBlock(&value, 1, FPosition);
  return value;
}

void TPagedFile::SetReadAhead(std::size_t bytes) {
  FWindow.assign(bytes, 0);
  FWindowFilled = 0;
}

std::size_t TPagedFile::ReadBlockAhead(void* destination, std::size_t count, std::int64_t offset) {
  const std::int64_t start = FWindowStart;
  const std::int64_t filled = start + static_cast<std::int64_t>(FWindowFilled);
  const auto window = static_cast<std::int64_t>(FWindow.size());
  // Take a 4096-byte window filled from 0 to 4096. A 100-byte request at 4050 refills it from
  // 4050. A request at 9000 lies beyond 4096 + 4096, so it is read by itself and leaves the window
  // empty at 9000; a next request at 9010 then refills from there. Requests larger than half the
  // window bypass it.
  if (count > FWindow.size() / 2 || offset < 0) return ReadBlock(destination, count, offset);
  const auto end = offset + static_cast<std::int64_t>(count);
  if (offset < start || offset > filled + window) {
    // Elsewhere: read by itself; the window moves here, empty, for the next.
    FWindowStart = offset;
    FWindowFilled = 0;
    return ReadBlock(destination, count, offset);
  }
  if (end > filled) {
    FWindowStart = offset;
    FWindowFilled = ReadBlock(FWindow.data(), FWindow.size(), offset);
  }
  // This is what the window holds from offset onwards, clamped to the request; near the end of the
  // file it can be less than count.
  const std::int64_t available = FWindowStart + static_cast<std::int64_t>(FWindowFilled) - offset;
  const auto got = static_cast<std::size_t>(
      std::clamp<std::int64_t>(available, 0, static_cast<std::int64_t>(count)));
  if (got > 0) std::memcpy(destination, FWindow.data() + (offset - FWindowStart), got);
  FPosition = offset + static_cast<std::int64_t>(got);
  return got;
}

std::int64_t TPagedFile::SizeReaching(std::int64_t end) {
  // With 1000 bytes seen, a check for end 900 returns 1000 without asking the system; a check for
  // end 1200 asks again.
  if (FSeenSize < 0 || end > FSeenSize) FSeenSize = FileSize();
  return FSeenSize;
}

std::size_t TPagedFile::ReadRecord(std::int32_t recNo, void* destination) {
  const auto size = static_cast<std::size_t>(FRecordSize);
  const std::int64_t offset = CalcPageOffset(recNo);
  std::size_t got = 0;
  // The default window of 0 bytes is smaller than any record, so each record is then a transfer of
  // its own.
  if (size > FWindow.size()) {
    got = ReadBlock(destination, size, offset);
  } else {
    const std::int64_t end = FWindowStart + static_cast<std::int64_t>(FWindowFilled);
    // The window is refilled from this record when the record does not lie wholly inside it.
    if (offset < FWindowStart || offset + static_cast<std::int64_t>(size) > end) {
      FWindowStart = offset;
      FWindowFilled = ReadBlock(FWindow.data(), FWindow.size(), offset);
    }
    got = static_cast<std::size_t>(
        std::clamp<std::int64_t>(FWindowStart + static_cast<std::int64_t>(FWindowFilled) - offset,
                                 0, static_cast<std::int64_t>(size)));
    if (got > 0) std::memcpy(destination, FWindow.data() + (offset - FWindowStart), got);
    FPosition = offset + static_cast<std::int64_t>(got);
  }
  // Bytes past the end of the file or after a failed read are zeroed, so the caller never sees old
  // buffer contents.
  std::memset(static_cast<std::uint8_t*>(destination) + got, 0, size - got);
  return got;
}

bool TPagedFile::ReadWholeRecord(std::int32_t recNo, void* destination) {
  // A record size of 0 never counts as whole.
  return FRecordSize > 0 && ReadRecord(recNo, destination) == static_cast<std::size_t>(FRecordSize);
}

void TPagedFile::WriteRecord(std::int32_t recNo, const void* source) {
  WriteBlock(source, static_cast<std::size_t>(FRecordSize), CalcPageOffset(recNo));
}

void TPagedFile::RefreshCachedSize() {
  const std::int64_t size = FileSize();
  if (size >= 0 && size != FCachedSize) {
    FCachedSize = size;
    FNeedRecalc = true;
  }
}

void TPagedFile::RecalcRecordCount() {
  if (FPageSize == 0 || !FActive) {
    FRecordCount = 0;
  } else if (FPageOffsetByHeader) {
    // Take header offset 0, header size 65, file size 265 and 20-byte records: (265 - 65) / 20
    // gives 10 records.
    std::int64_t bytes = FCachedSize - FHeaderSize - FHeaderOffset;
    // Records of one byte (a table of no fields): the end-of-file mark after
    // the last one would count as one more.
    if (FPageSize == 1 && bytes > 0 && ByteAt(FCachedSize - 1) == kEofMarker) --bytes;
    FRecordCount = ClampCount(bytes / FPageSize);
  } else {
    FRecordCount = ClampCount(FCachedSize / FPageSize);
  }
  FNeedRecalc = false;
}

std::int32_t TPagedFile::RecordCount() {
  // In the shared modes the size is asked on every call, since other programs may append.
  // Elsewhere the cached size, kept up by this object's writes, is enough.
  if (FActive && FNeedLocks) RefreshCachedSize();
  if (FNeedRecalc) RecalcRecordCount();
  return FRecordCount;
}

void TPagedFile::SetRecordCount(std::int32_t count) {
  count = std::max(count, 0);
  // Asking for the count first also refreshes it in the shared modes; an inactive file is left
  // alone.
  if (count == RecordCount() || !FActive) return;
  // The file's length changes, so the window and the last seen size are dropped.
  FWindowFilled = 0;
  FSeenSize = -1;
  const std::int64_t end = FPageOffsetByHeader ? std::int64_t{FHeaderOffset} + FHeaderSize +
                                                     std::int64_t{count} * FPageSize
                                               : std::int64_t{count} * FPageSize;
  bool done = false;
  if (IsMemoryMode()) {
    FMemory->resize(static_cast<std::size_t>(end), '\0');
    done = true;
  } else {
    done = FFile.Truncate(end);
  }
  // After a failed resize the write-error flag is set, and the cached size and count keep their
  // old values.
  if (!done) {
    FWriteError = true;
    return;
  }
  FCachedSize = end;
  FRecordCount = count;
  FNeedRecalc = false;
}

bool TPagedFile::IsRecordPresent(std::int32_t recNo) {
  // In the shared modes the count is asked again only when recNo lies past the last one seen,
  // sparing a size query per record. Elsewhere it is taken from RecordCount each time.
  if (!FNeedLocks || recNo > FCachedRecordCount) FCachedRecordCount = RecordCount();
  return recNo >= 0 && recNo <= FCachedRecordCount;
}

void TPagedFile::WriteEofMarker(std::int64_t offset) {
  if (!FActive) return;
  const std::int64_t size = FileSize();
  // A size of -1 (unknown) does not hold the marker back.
  if (size >= 0 && size > offset) return;
  WriteBlock(&kEofMarker, 1, offset);
}

std::uint32_t TPagedFile::VirtualLockOffset(std::int32_t page) {
  // Page 0 gives 0xEFFFFFFE and page 1 gives 0xEFFFFFFD: pages count down from there, with
  // kShareLockOffset far above.
  return 0xEFFFFFFEu - static_cast<std::uint32_t>(page);
}

bool TPagedFile::LockPage(std::int32_t page, bool wait) {
  // Exclusive and memory modes succeed without locking.
  if (!FNeedLocks) return true;
  if (FVirtualLocks) return LockSection(VirtualLockOffset(page), 1, wait);
  return LockSection(CalcPageOffset(page), FRecordSize, wait);
}

bool TPagedFile::UnlockPage(std::int32_t page) {
  if (!FNeedLocks) return true;
  if (FVirtualLocks) return UnlockSection(VirtualLockOffset(page), 1);
  return UnlockSection(CalcPageOffset(page), FRecordSize);
}

bool TPagedFile::LockSection(std::int64_t offset, std::int64_t length, bool wait) {
  // Returns false for memory and inactive files; LockPage never reaches this in the memory modes,
  // since they take no locks.
  if (!FActive || IsMemoryMode()) return false;
  // The deadline is fixed before the first attempt. Only a conflict is retried; lrFailed or a
  // passed deadline returns false.
  const auto deadline = std::chrono::steady_clock::now() + FLockWaitLimit;
  for (;;) {
    const TLockResult result = FFile.TryLock(offset, length, TLockKind::lkExclusive);
    if (result == TLockResult::lrLocked) return true;
    if (result == TLockResult::lrFailed || !wait || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

bool TPagedFile::UnlockSection(std::int64_t offset, std::int64_t length) {
  if (!FActive || IsMemoryMode()) return false;
  return FFile.Unlock(offset, length);
}

void TPagedFile::CheckWriteError() {
  if (!FWriteError) return;
  // The flag is cleared before the throw so each failure is reported once.
  FWriteError = false;
  throw EDbfWriteError(kWriteErrorMessage);
}

}  // namespace varkelo
