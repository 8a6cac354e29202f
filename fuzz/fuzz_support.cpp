/*
 * Backs the helpers the header declares: one scratch folder per process, made on first request and
 * removed by a static destructor at normal exit, whole-file read and write, and checks that print
 * to stderr and abort so that libFuzzer keeps the input.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace varkelo::fuzz {
namespace {

class TScratchFolder {
 public:
  TScratchFolder() {
    std::error_code error;
    const std::filesystem::path shm("/dev/shm");
    // /dev/shm is taken only when it is a directory this process can write to; otherwise the
    // system temporary folder is used.
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK) == 0
            ? shm
            : std::filesystem::temp_directory_path();
    // The process id keeps parallel fuzzing processes apart; a folder left under the same id is
    // cleared first.
    FPath = base / ("varkelo-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(FPath, error);
    std::filesystem::create_directories(FPath);
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  // std::abort skips this destructor, so an aborting input leaves the folder behind.
  static const TScratchFolder folder;
  return folder.Path();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void RequireUnchanged(const std::filesystem::path& path, std::string_view bytes) {
  if (ReadWholeFile(path) == bytes) return;
  std::fprintf(stderr, "%s was changed by a read-only open\n", path.c_str());
  std::abort();
}

void RequireAtMost(std::size_t count, std::int64_t limit, const char* what) {
  // Example: a limit of 1024 passes 1024 bytes and aborts at 1025.
  if (static_cast<std::int64_t>(count) <= limit) return;
  std::fprintf(stderr, "%s: %zu bytes, at most %lld expected\n", what, count,
               static_cast<long long>(limit));
  std::abort();
}

TSplitInput SplitAt(std::string_view input, std::string_view marker) {
  const std::size_t at = input.find(marker);
  // Only the first marker splits: "a|b|c" split at "|" gives "a" and "b|c".
  if (at == std::string_view::npos) return {input, {}, false};
  return {input.substr(0, at), input.substr(at + marker.size()), true};
}

}  // namespace varkelo::fuzz
