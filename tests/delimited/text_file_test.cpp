#include "delimited/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "base/exceptions.h"
#include "delimited/test_files.h"

namespace varkelo {
namespace {

using test::FileMode;
using test::Listing;
using test::ReadBytes;
using test::TTempFolder;

TEST(TextFile, ReplacesTheWholeFileReadableByItsOwnerOnly) {
  TTempFolder folder;
  const std::string path = folder.Write("servers.csv", "old contents\r\n");
  ::chmod(path.c_str(), 0644);
  ReplaceTextFile(path, "new\r\n");
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(FileMode(path), 0600u);
  EXPECT_EQ(Listing(folder.Path()), "servers.csv ");
  EXPECT_EQ(ReadTextFile(path), "new\r\n");

  const std::string fresh = folder.File("fresh.csv");
  CreateEmptyTextFile(fresh);
  EXPECT_EQ(FileMode(fresh), 0600u);
  EXPECT_EQ(ReadBytes(fresh), "");
  CreateEmptyTextFile(path);  // an existing file is left as it is
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(TextFile, RewriteThroughASymbolicLinkKeepsTheLink) {
  TTempFolder folder;
  const std::string real = folder.Write("real.csv", "a\r\n");
  const std::string link = folder.File("link.csv");
  std::filesystem::create_symlink(real, link);
  ReplaceTextFile(link, "b\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "b\r\n");
}

TEST(TextFile, FailuresNameTheFile) {
  TTempFolder folder;
  const std::string missing = folder.File("no-such-folder/servers.csv");
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  const Case cases[] = {
      {[&] { ReadTextFile(missing); }, "Unable to open file \"" + missing + "\""},
      {[&] { ReadTextFile(folder.Path().string()); },
       "Unable to open file \"" + folder.Path().string() + "\""},
      {[&] { CreateEmptyTextFile(missing); }, "Unable to create file \"" + missing + "\""},
      {[&] { ReplaceTextFile(missing, "x"); }, "Unable to create file \"" + missing + "\""},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.message;
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// A write that fails half-way (here: past the process's file size limit) leaves
// the old file whole and no temporary file behind.
TEST(TextFile, AFailedRewriteLeavesTheOldFileWhole) {
  TTempFolder folder;
  const std::string path = folder.Write("servers.csv", "descr,host\r\nkeep,me\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 1;
    try {
      ReplaceTextFile(path, std::string(4096, 'x'));
    } catch (const EFCreateError& e) {
      code = e.Message() == "Unable to create file \"" + path + "\"" ? 0 : 2;
    }
    std::_Exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(path), "descr,host\r\nkeep,me\r\n");
  EXPECT_EQ(Listing(folder.Path()), "servers.csv ");
}

}  // namespace
}  // namespace varkelo
