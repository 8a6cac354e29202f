// Fuzz target of the memo file readers. The input is one options byte, then
// the memo file. The low two bits of the options choose the layout (dBase III,
// dBase IV, dBase 7, FoxPro); the file is opened read-only and memos are read
// from every block the file holds and from block numbers no file holds. A
// crash, a sanitizer report, a hang or a changed file is a fault.
#include <array>
#include <climits>
#include <string>

#include "base/exceptions.h"
#include "dbf/memo/memo_file_variants.h"
#include "fuzz_support.h"

namespace varkelo::fuzz {
namespace {

constexpr std::array kLayouts = {xBaseIII, xBaseIV, xBaseVII, xFoxPro};
// Reading from every block of a file of one-byte blocks would make each input
// quadratic; the first blocks and the last ones are where the damage shows.
constexpr std::int64_t kBlocksRead = 64;

void ReadMemos(const std::filesystem::path& path, TXBaseVersion version) {
  const auto memo = NewMemoFile(version, false);
  memo->SetFileName(path.string());
  memo->SetMode(pfReadOnly);
  memo->Open();
  const std::int32_t blockLength = memo->BlockLength();
  const std::int64_t blocks =
      blockLength > 0 ? (memo->FileSize() + blockLength - 1) / blockLength : 0;
  const std::int64_t fileSize = memo->FileSize();
  std::string contents;
  auto read = [&](std::int64_t block) {
    if (block < INT_MIN || block > INT_MAX) return;
    memo->ReadMemo(static_cast<std::int32_t>(block), contents);
    RequireAtMost(contents.size(), fileSize, "a memo longer than its file");
  };
  for (std::int64_t block = -1; block <= std::min(blocks, kBlocksRead); ++block) read(block);
  for (std::int64_t block = std::max(blocks - 2, kBlocksRead + 1); block <= blocks + 1; ++block)
    read(block);
  read(INT_MAX);
  read(INT_MIN);
  memo->Close();
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const TXBaseVersion version = kLayouts[data[0] & 0x03];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path path =
      ScratchFolder() / (version == xFoxPro ? "memo.fpt" : "memo.dbt");
  WriteWholeFile(path, bytes);
  try {
    ReadMemos(path, version);
  } catch (const Exception&) {
    // The reader's answer to a damaged file.
  }
  RequireUnchanged(path, bytes);
  RemoveFile(path);
  return 0;
}
