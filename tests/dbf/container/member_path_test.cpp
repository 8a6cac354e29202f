// Finding a container's table file from its stored path: backslashes and
// letter case as a Windows program wrote them, and every path that could
// lead outside the container's folder refused before any lookup.
#include "dbf/container/member_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

TEST(MemberPath, OutcomesOfStoredPaths) {
  // outer/secret.dbf lies beside the container's folder outer/db, which
  // holds t.dbf, Data/Orders.DBF, a folder link to outer and a file link to
  // outer/secret.dbf.
  TTempFolder outer;
  outer.Write("secret.dbf", "s");
  const std::filesystem::path db = outer.Path() / "db";
  std::filesystem::create_directories(db / "Data");
  outer.Write("db/t.dbf", "t");
  outer.Write("db/Data/Orders.DBF", "o");
  std::filesystem::create_directory_symlink(outer.Path(), db / "up");
  std::filesystem::create_symlink(outer.Path() / "secret.dbf", db / "alias.dbf");

  struct Case {
    std::string path;
    TMemberPathOutcome outcome;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"t.dbf", mpFound, db / "t.dbf"},
      {"T.DBF", mpFound, db / "t.dbf"},
      {".\\t.dbf", mpFound, db / "t.dbf"},
      {"data\\orders.dbf", mpFound, db / "Data" / "Orders.DBF"},
      {"DATA/ORDERS.dbf", mpFound, db / "Data" / "Orders.DBF"},
      {"data\\\\orders.dbf", mpFound, db / "Data" / "Orders.DBF"},
      {"", mpEmpty, {}},
      {".\\", mpEmpty, {}},
      {"..\\secret.dbf", mpLeavesFolder, {}},
      {"../secret.dbf", mpLeavesFolder, {}},
      {"data\\..\\..\\secret.dbf", mpLeavesFolder, {}},
      {"data\\..\\t.dbf", mpLeavesFolder, {}},
      {(outer.Path() / "secret.dbf").string(), mpLeavesFolder, {}},
      {"\\secret.dbf", mpLeavesFolder, {}},
      {"\\\\server\\share\\t.dbf", mpLeavesFolder, {}},
      {"C:\\data\\t.dbf", mpLeavesFolder, {}},
      {"c:t.dbf", mpLeavesFolder, {}},
      {"up\\secret.dbf", mpLeavesFolder, {}},
      {"alias.dbf", mpLeavesFolder, {}},
      {"nowhere.dbf", mpNoFile, {}},
      {"data\\nowhere.dbf", mpNoFile, {}},
      {"t.dbf\\t.dbf", mpNoFile, {}},
      {"data", mpNoFile, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const TMemberPath member = ResolveMemberPath(db, c.path);
    EXPECT_EQ(member.Outcome, c.outcome);
    EXPECT_EQ(member.File, c.file.string());
  }
}

TEST(MemberPath, EmptyFolderIsTheCurrentOne) {
  TTempFolder folder;
  folder.Write("t.dbf", "t");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const TMemberPath member = ResolveMemberPath("", "T.dbf");
  std::filesystem::current_path(before);
  EXPECT_EQ(member.Outcome, mpFound);
  EXPECT_EQ(member.File, "./t.dbf");
}

}  // namespace
}  // namespace varkelo
