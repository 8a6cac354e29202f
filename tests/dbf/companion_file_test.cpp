#include "dbf/companion_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

TEST(CompanionFile, ExactNameFirstThenAnyLetterCase) {
  TTempFolder folder;
  folder.Write("Data.Fpt", "x");
  folder.Write("DATA.FPT", "x");
  folder.Write("other.fpt", "x");
  EXPECT_EQ(FindCompanionFile(folder.File("Data.Fpt")), folder.File("Data.Fpt"));
  // Several candidates: the first in byte order, so the choice never varies.
  EXPECT_EQ(FindCompanionFile(folder.File("data.fpt")), folder.File("DATA.FPT"));
  EXPECT_EQ(FindCompanionFile(folder.File("data.dbt")), std::nullopt);
  EXPECT_EQ(FindCompanionFile(folder.File("missing-folder/data.fpt")), std::nullopt);
  std::filesystem::create_directory(folder.File("index.mdx"));
  EXPECT_EQ(FindCompanionFile(folder.File("INDEX.MDX")), std::nullopt);  // folders do not count
}

}  // namespace
}  // namespace varkelo
