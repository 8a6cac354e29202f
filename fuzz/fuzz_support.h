// What the fuzz targets of the file readers share: the entry point libFuzzer
// calls (also called by the corpus replay of the normal test run), a scratch
// folder for the files an input becomes, and the check that a reader opened
// read-only left its file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace varkelo::fuzz {

// A folder of this process, in memory where the system offers one, removed
// when the process ends. Inputs reuse it, so each target clears what it wrote.
const std::filesystem::path& ScratchFolder();

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadWholeFile(const std::filesystem::path& path);
void RemoveFile(const std::filesystem::path& path);

// Aborts, so that the fuzzer keeps the input, when a file opened read-only
// no longer holds the bytes it was written with.
void RequireUnchanged(const std::filesystem::path& path, std::string_view bytes);

// Aborts with `what` when a reader handed out more bytes than the limit.
void RequireAtMost(std::size_t count, std::int64_t limit, const char* what);

// The input cut into the bytes before the first `marker` and those after it;
// without the marker, all of it and nothing.
struct TSplitInput {
  std::string_view Head;
  std::string_view Tail;
  bool HasTail = false;
};
TSplitInput SplitAt(std::string_view input, std::string_view marker);

}  // namespace varkelo::fuzz
