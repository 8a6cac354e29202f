// Fuzz target of index upkeep. The input is one options byte, then an index
// file: a production index (.mdx) of a dBase IV table that announces it, or
// (options bit 0) a single-index file (.ndx) the table opens by name. The
// table is opened for writing and edited: the options' upper bits choose how
// many appends, updates and deletions follow, each kept in every open index
// or refused. A crash, a sanitizer report, a hang, or an index file grown
// beyond what the edits can add is a fault; a refusal is the answer to a
// damaged file.
#include <filesystem>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/file/dbf_file.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"

namespace varkelo::fuzz {
namespace {

constexpr std::uint8_t kSingleIndex = 0x01;
// Each edit can add at most a page per level of a tree and tag; far below this.
constexpr std::int64_t kGrowthPerEdit = 47 * 33 * 1024;

void Edit(TDbfFile& file, int edits) {
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  for (int i = 0; i < edits; ++i) {
    const std::int32_t recNo = 1 + i % 3;
    try {
      switch (i % 3) {
        case 0:
          file.ReadWholeRecord(recNo, record.data());
          record[1 + static_cast<std::size_t>(i) % (record.size() - 1)] ^= 0x21;
          file.Insert(record);
          break;
        case 1:
          file.LockRecord(recNo, record);
          record[1] = static_cast<std::uint8_t>('A' + i);
          file.UnlockRecord(recNo, record);
          break;
        default:
          file.LockRecord(recNo, record);
          record[0] = '*';
          file.UnlockRecord(recNo, record);
          break;
      }
    } catch (const Exception&) {
      // A refused edit leaves its record locked; the next edit of it is refused too.
      file.UnlockPage(recNo);
    }
  }
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const bool single = (options & kSingleIndex) != 0;
  const int edits = options >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path& folder = ScratchFolder();
  for (const char* name : {"t.dbf", "t.mdx", "t.ndx"}) RemoveFile(folder / name);
  const std::filesystem::path table = folder / "t.dbf";
  const std::filesystem::path index = folder / (single ? "t.ndx" : "t.mdx");
  WriteWholeFile(table, DbaseTableBytes(single ? 0 : 1));
  WriteWholeFile(index, bytes);
  try {
    TDbfFile file;
    file.SetFileName(table.string());
    file.SetMode(pfReadWriteOpen);
    file.Open();
    if (single) file.OpenIndex(index.string());
    Edit(file, edits);
  } catch (const Exception&) {
    // A key the compiler refuses stops the open of a dBase table.
  }
  RequireAtMost(ReadWholeFile(index).size(),
                static_cast<std::int64_t>(bytes.size()) + (edits + 1) * kGrowthPerEdit,
                "index file grown beyond its edits");
  return 0;
}
