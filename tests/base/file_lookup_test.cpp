/*
 * Tests FindFileIgnoringCase: it returns the full path of an existing file whose name matches the
 * one asked for apart from letter case. If two names differ only in case, the exact spelling is
 * preferred. A name with no match, or a folder that does not exist, gives no result.
 */
#include "base/file_lookup.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

TEST(FileLookup, FindsCompanionFilesWhateverTheirCase) {
  TTempFolder folder;
  folder.Write("DATA.FPT", "");
  folder.Write("Other.Dbt", "");
  folder.Write("exact.mdx", "");
  // Both spellings can exist only on a case-sensitive file system. "Exact.Mdx" matches neither
  // exactly, and the test expects "EXACT.MDX" for it.
  folder.Write("EXACT.MDX", "");
  struct Case {
    const char* asked;
    const char* found;  // null: none
  };
  const Case cases[] = {{"data.fpt", "DATA.FPT"},   {"DATA.FPT", "DATA.FPT"},
                        {"other.DBT", "Other.Dbt"}, {"exact.mdx", "exact.mdx"},
                        {"Exact.Mdx", "EXACT.MDX"}, {"data.dbt", nullptr},
                        {"data.fp", nullptr}};
  for (const Case& c : cases) {
    const auto found = FindFileIgnoringCase(folder.File(c.asked));
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.asked;
    } else {
      // value_or("none") turns a missing result into a readable mismatch instead of an access to
      // an empty optional.
      EXPECT_EQ(found.value_or("none"), folder.File(c.found)) << c.asked;
    }
  }
  EXPECT_FALSE(FindFileIgnoringCase(folder.File("no-folder/data.fpt")));
}

}  // namespace
}  // namespace varkelo
