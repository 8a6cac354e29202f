// Positioned I/O and open-file-description locks on Linux.
#include "base/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/exceptions.h"

namespace varkelo {
namespace {

int OpenFlags(TFileAccess access) {
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  return (access == TFileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
}

int OpenRetrying(const std::string& path, int flags) {
  int fd = -1;
  do {
    // The mode 0666 matters only with O_CREAT, and the process umask still reduces it. A call
    // broken by a signal is retried.
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace

TFileProbe ProbeFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return TFileProbe::fpPresent;
  // Any failure other than "no such file" counts as present, so the later open reports the real
  // refusal.
  return errno == ENOENT || errno == ENOTDIR ? TFileProbe::fpMissing : TFileProbe::fpPresent;
}

bool IsLockViolation(int errorNumber) {
  // POSIX lets fcntl report a lock conflict with either of these two errno values.
  return errorNumber == EAGAIN || errorNumber == EACCES;
}

TFileHandle::~TFileHandle() {
  Close();
}

TFileHandle::TFileHandle(TFileHandle&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
  // Without this check, a self-move would close its own descriptor and then keep the dead number.
  if (this != &other) {
    Close();
    FFd = std::exchange(other.FFd, -1);
    FPath = std::move(other.FPath);
  }
  return *this;
}

TFileHandle TFileHandle::Open(const std::string& path, TFileAccess access) {
  const int fd = OpenRetrying(path, OpenFlags(access));
  if (fd < 0) throw EFOpenError("Unable to open file " + Quoted(path));
  return TFileHandle(fd, path);
}

TFileHandle TFileHandle::OpenOrCreate(const std::string& path, TFileAccess access) {
  const int fd = OpenRetrying(path, OpenFlags(access) | O_CREAT);
  if (fd < 0) throw EFCreateError("Unable to create file " + Quoted(path));
  return TFileHandle(fd, path);
}

void TFileHandle::Close() {
  if (FFd < 0) return;
  // Closing releases this open's locks; the descriptor is gone even when close reports EINTR.
  ::close(FFd);
  FFd = -1;
}

TIoResult TFileHandle::ReadAt(void* destination, std::size_t count, std::int64_t offset) const {
  TIoResult result;
  auto* bytes = static_cast<unsigned char*>(destination);
  // A closed handle and a negative offset fail at once, with errno-style codes in Error.
  if (FFd < 0) return {0, EBADF};
  if (offset < 0) return {0, EINVAL};
  // pread may move fewer bytes than asked for, so the loop continues from the offset plus the
  // bytes read so far.
  while (result.Bytes < count) {
    const ssize_t got = ::pread(FFd, bytes + result.Bytes, count - result.Bytes,
                                static_cast<off_t>(offset) + static_cast<off_t>(result.Bytes));
    if (got < 0) {
      if (errno == EINTR) continue;
      result.Error = errno;
      break;
    }
    // At the end of the file the result is short, with Error 0.
    if (got == 0) break;
    result.Bytes += static_cast<std::size_t>(got);
  }
  return result;
}

TIoResult TFileHandle::WriteAt(const void* source, std::size_t count, std::int64_t offset) const {
  TIoResult result;
  const auto* bytes = static_cast<const unsigned char*>(source);
  if (FFd < 0) return {0, EBADF};
  if (offset < 0) return {0, EINVAL};
  while (result.Bytes < count) {
    const ssize_t put = ::pwrite(FFd, bytes + result.Bytes, count - result.Bytes,
                                 static_cast<off_t>(offset) + static_cast<off_t>(result.Bytes));
    if (put < 0) {
      if (errno == EINTR) continue;
      result.Error = errno;
      break;
    }
    // A write that moves nothing is reported as ENOSPC; otherwise the loop would spin forever.
    if (put == 0) {
      result.Error = ENOSPC;
      break;
    }
    result.Bytes += static_cast<std::size_t>(put);
  }
  return result;
}

std::int64_t TFileHandle::Size() const {
  struct stat info {};
  // -1 for a closed handle or when fstat fails.
  if (FFd < 0 || ::fstat(FFd, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool TFileHandle::Truncate(std::int64_t length) const {
  if (FFd < 0 || length < 0) return false;
  int rc = 0;
  do {
    // The length may grow the file, which is then filled with zeros, or cut it short.
    rc = ::ftruncate(FFd, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

namespace {

int SetLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  int rc = 0;
  do {
    // F_OFD_SETLK tries once without waiting. The lock belongs to this open file description, so
    // another open of the same file conflicts with it even inside this process.
    rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  // Returns 0 on success, otherwise the errno.
  return rc == 0 ? 0 : errno;
}

}  // namespace

TLockResult TFileHandle::TryLock(std::int64_t offset, std::int64_t length, TLockKind kind) const {
  // A length of 0 would mean "to the end of the file" to fcntl, so it is refused here, along with
  // negative ranges.
  if (FFd < 0 || offset < 0 || length <= 0) return TLockResult::lrFailed;
  const int error =
      SetLock(FFd, kind == TLockKind::lkExclusive ? F_WRLCK : F_RDLCK, offset, length);
  if (error == 0) return TLockResult::lrLocked;
  // Only the two lock-violation codes count as a conflict; every other failure is lrFailed.
  return IsLockViolation(error) ? TLockResult::lrConflict : TLockResult::lrFailed;
}

bool TFileHandle::Unlock(std::int64_t offset, std::int64_t length) const {
  if (FFd < 0 || offset < 0 || length <= 0) return false;
  // Unlocking a range that holds no lock still succeeds.
  return SetLock(FFd, F_UNLCK, offset, length) == 0;
}

}  // namespace varkelo
