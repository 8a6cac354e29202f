// An open file and the positioned I/O the readers build on: reads and writes at
// 64-bit offsets that survive partial transfers and signals, size and length
// changes, and byte-range locks that belong to this one open (Linux
// open-file-description locks, which conflict between two opens of the same
// file even inside one process, like Windows handle locks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace varkelo {

enum class TFileAccess { ReadOnly, ReadWrite };

// What a file-name probe found. An error other than "no such file" (a folder
// that cannot be searched, say) is reported as fpPresent so that the open
// itself gives the real refusal.
enum class TFileProbe { fpMissing, fpPresent };

TFileProbe ProbeFile(const std::string& path);
inline bool FileExists(const std::string& path) {
  return ProbeFile(path) == TFileProbe::fpPresent;
}

// Result of a transfer: the bytes moved, and the errno that stopped it early
// (0 when it ran to the end or met the end of the file).
struct TIoResult {
  std::size_t Bytes = 0;
  int Error = 0;
};

enum class TLockKind { lkShared, lkExclusive };

enum class TLockResult {
  lrLocked,
  lrConflict,  // another open holds an overlapping lock
  lrFailed     // refused for another reason
};

class TFileHandle {
 public:
  TFileHandle() = default;
  ~TFileHandle();
  TFileHandle(TFileHandle&& other) noexcept;
  TFileHandle& operator=(TFileHandle&& other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  // Opens an existing file; EFOpenError "Unable to open file "%s"" when refused.
  static TFileHandle Open(const std::string& path, TFileAccess access);
  // Creates the file when missing, keeping an existing one's contents;
  // EFCreateError "Unable to create file "%s"" when refused.
  static TFileHandle OpenOrCreate(const std::string& path, TFileAccess access);

  bool IsOpen() const { return FFd >= 0; }
  const std::string& Path() const { return FPath; }
  void Close();

  // Short only at the end of the file or on an error other than EINTR.
  TIoResult ReadAt(void* destination, std::size_t count, std::int64_t offset) const;
  // Short only on an error (disk full, access refused).
  TIoResult WriteAt(const void* source, std::size_t count, std::int64_t offset) const;

  // -1 when the system cannot tell.
  std::int64_t Size() const;
  bool Truncate(std::int64_t length) const;

  // One attempt, never waits.
  TLockResult TryLock(std::int64_t offset, std::int64_t length, TLockKind kind) const;
  bool Unlock(std::int64_t offset, std::int64_t length) const;

 private:
  TFileHandle(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}

  int FFd = -1;
  std::string FPath;
};

// errno values by which the system reports a range held by someone else.
bool IsLockViolation(int errorNumber);

}  // namespace varkelo
