#include "delimited/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/exceptions.h"

namespace varkelo {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

[[noreturn]] void CannotOpen(const std::string& path) {
  throw EFOpenError("Unable to open file \"" + path + "\"");
}

[[noreturn]] void CannotCreate(const std::string& path) {
  throw EFCreateError("Unable to create file \"" + path + "\"");
}

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Closes now, reporting what close says (a late write error shows here).
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

bool WriteAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file a rename must replace: the target of a symbolic link, so that the
// link itself survives the rewrite.
std::filesystem::path RealTarget(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (!error) return target;
  }
  return path;
}

}  // namespace

std::string ReadTextFile(const std::string& path) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) CannotOpen(path);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) CannotOpen(path);
  std::string contents;
  std::vector<char> chunk(1 << 16);
  while (true) {
    const ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) CannotOpen(path);
    if (n == 0) break;
    contents.append(chunk.data(), static_cast<size_t>(n));
  }
  return contents;
}

void CreateEmptyTextFile(const std::string& path) {
  TFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly));
  if (fd.Get() < 0 && errno != EEXIST) CannotCreate(path);
}

void ReplaceTextFile(const std::string& path, const std::string& contents) {
  const std::filesystem::path target = RealTarget(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  TFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) CannotCreate(path);
  const bool written = ::fchmod(fd.Get(), kOwnerOnly) == 0 && WriteAll(fd.Get(), contents) &&
                       ::fsync(fd.Get()) == 0 && fd.Close() &&
                       ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    CannotCreate(path);
  }
  TFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Get() >= 0) ::fsync(folderFd.Get());
}

}  // namespace varkelo
