// Fuzz target of the database container reader. The input is one options
// byte, then the .dbc file and, behind the memo marker, its .dct memo. The
// container's folder also holds a table file, a sub-folder with another, and
// a file beside the folder that no container may reach. The container is read
// and every part of its model used (long names both ways, keys, relations,
// field counts). A reader error is an expected answer to a damaged file; a
// crash, a sanitizer report, a hang, a changed or added file, or a table file
// resolved outside the container's folder is not.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/container/container_name_map.h"
#include "dbf/container/database_container.h"
#include "fuzz_support.h"

namespace varkelo::fuzz {
namespace {

constexpr std::string_view kMemoMarker = "\xA5MEMO\xA5";

// Options byte.
constexpr std::uint8_t kMemoOtherCase = 0x01;  // App.DCT beside app.dbc

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "container_fuzz: %s\n", what);
  std::abort();
}

std::ptrdiff_t EntryCount(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::recursive_directory_iterator(folder),
                       std::filesystem::recursive_directory_iterator());
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  const std::filesystem::path real = std::filesystem::canonical(file);
  const std::filesystem::path base = std::filesystem::canonical(folder);
  const auto [folderEnd, fileAt] =
      std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  return folderEnd == base.end() && fileAt != real.end();
}

void UseModel(const TDatabaseContainer& container, const std::filesystem::path& folder) {
  const std::vector<std::string> descriptors = {"A", "B", "CONTACT_TY"};
  for (const TContainerTable& table : container.Tables) {
    if (!table.File.empty() && !IsInside(table.File, folder))
      Fault("a table file outside the container's folder");
    if (table.File.empty() == table.Problems.empty()) Fault("a table without file or problem");
    table.FieldCountProblem(static_cast<int>(descriptors.size()));
    const TContainerNameMap names(table, descriptors);
    for (const TContainerField& field : table.Fields) {
      names.DescriptorName(field.Name);
      names.LongName(field.Name);
    }
    for (const TContainerIndex& index : table.Indexes) table.IsKeyTag(index.Tag);
    for (const TContainerRelation& relation : table.Relations) {
      table.IsKeyTag(relation.ChildTag);
      container.FindTable(relation.ParentTable);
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
  const TSplitInput input =
      SplitAt(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), kMemoMarker);
  const std::filesystem::path outer = ScratchFolder() / "container";
  const std::filesystem::path folder = outer / "db";
  std::filesystem::create_directories(folder / "data");
  WriteWholeFile(outer / "secret.dbf", "outside");
  WriteWholeFile(folder / "t.dbf", "t");
  WriteWholeFile(folder / "data" / "u.dbf", "u");
  const std::filesystem::path dbc = folder / "app.dbc";
  const std::filesystem::path dct =
      folder / ((options & kMemoOtherCase) != 0 ? "App.DCT" : "app.dct");
  WriteWholeFile(dbc, input.Head);
  if (input.HasTail) WriteWholeFile(dct, input.Tail);
  const std::ptrdiff_t entries = EntryCount(outer);
  try {
    UseModel(ReadDatabaseContainer(dbc.string()), folder);
  } catch (const Exception&) {
    // The reader's answer to a file that is no container.
  }
  RequireUnchanged(dbc, input.Head);
  if (input.HasTail) RequireUnchanged(dct, input.Tail);
  if (EntryCount(outer) != entries) Fault("a file made beside the container");
  std::filesystem::remove_all(outer);
  return 0;
}
