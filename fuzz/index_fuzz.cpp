// Fuzz target of dBase's index files. The input is one options byte, then the
// index file: a production index (.mdx) opened with a dBase IV table that
// announces it, or (options bit 0) a single-index file (.ndx) the table opens
// by name. The table is opened read-only and every tag walked (index_walk.h).
// A crash, a sanitizer report, a hang or a changed file is a fault; a refused
// key is the compiler's answer to a damaged file.
#include <string>

#include "base/exceptions.h"
#include "dbf/file/dbf_file.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"
#include "index_walk.h"

namespace varkelo::fuzz {
namespace {

constexpr std::uint8_t kSingleIndex = 0x01;
constexpr std::uint8_t kUpperCaseNames = 0x02;  // T.DBF and T.MDX
constexpr std::uint8_t kIndexOtherCase = 0x04;  // the index named in the other case

void OpenTable(const std::filesystem::path& table, const std::filesystem::path& index,
               bool single) {
  TDbfFile file;
  file.SetFileName(table.string());
  file.SetMode(pfReadOnly);
  file.Open();
  if (single) file.OpenIndex(index.string());
  for (const auto& open : file.IndexFiles()) WalkTags(*open);
  for (const auto& [name, owner] : file.IndexNames()) file.GetIndexByName(name);
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const bool single = (options & kSingleIndex) != 0;
  const bool upper = (options & kUpperCaseNames) != 0;
  const bool indexUpper = upper != ((options & kIndexOtherCase) != 0);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path& folder = ScratchFolder();
  for (const char* name : {"t.dbf", "T.DBF", "t.mdx", "T.MDX", "t.ndx", "T.NDX"})
    RemoveFile(folder / name);
  const std::string tableBytes = DbaseTableBytes(single ? 0 : 1);
  const std::filesystem::path table = folder / (upper ? "T.DBF" : "t.dbf");
  const std::filesystem::path index =
      folder / (single ? (indexUpper ? "T.NDX" : "t.ndx") : (indexUpper ? "T.MDX" : "t.mdx"));
  WriteWholeFile(table, tableBytes);
  WriteWholeFile(index, bytes);
  try {
    OpenTable(table, index, single);
  } catch (const Exception&) {
    // A key the compiler refuses stops the open of a dBase table.
  }
  RequireUnchanged(table, tableBytes);
  RequireUnchanged(index, bytes);
  return 0;
}
