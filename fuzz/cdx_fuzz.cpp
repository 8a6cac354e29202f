// Fuzz target of FoxPro's compound index files. The input is one options
// byte, then the .cdx file, opened with a Visual FoxPro table whose header
// announces it. The table is opened read-only and every tag walked
// (index_walk.h). No input may stop the open: a damaged file leaves the index
// unused, a key the compiler refuses leaves its tag uncompiled. A crash, a
// sanitizer report, a hang, an exception or a changed file is a fault.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/exceptions.h"
#include "dbf/file/dbf_file.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"
#include "index_walk.h"

namespace varkelo::fuzz {
namespace {

constexpr std::uint8_t kUpperCaseNames = 0x01;  // T.DBF and T.CDX
constexpr std::uint8_t kIndexOtherCase = 0x02;  // the index named in the other case

void OpenTable(const std::filesystem::path& table) {
  TDbfFile file;
  file.SetFileName(table.string());
  file.SetMode(pfReadOnly);
  std::string warning;
  file.SetOnIndexDamaged([&warning](const std::string& message) { warning = message; });
  file.Open();
  if (!file.ProductionIndexPresent() || (!warning.empty() && file.MdxFile() != nullptr)) {
    std::fprintf(stderr, "the .cdx was not found, or used although damaged\n");
    std::abort();
  }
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
  const bool upper = (options & kUpperCaseNames) != 0;
  const bool indexUpper = upper != ((options & kIndexOtherCase) != 0);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path& folder = ScratchFolder();
  for (const char* name : {"t.dbf", "T.DBF", "t.cdx", "T.CDX"}) RemoveFile(folder / name);
  const std::string tableBytes = VisualFoxProTableBytes(0x01);
  const std::filesystem::path table = folder / (upper ? "T.DBF" : "t.dbf");
  const std::filesystem::path index = folder / (indexUpper ? "T.CDX" : "t.cdx");
  WriteWholeFile(table, tableBytes);
  WriteWholeFile(index, bytes);
  try {
    OpenTable(table);
  } catch (const Exception& e) {
    std::fprintf(stderr, "the open failed: %s\n", e.what());
    std::abort();
  }
  RequireUnchanged(table, tableBytes);
  RequireUnchanged(index, bytes);
  return 0;
}
