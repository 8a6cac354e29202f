// Two programs on one table: record and header locks between processes
// (open-file-description locks at the virtual offsets), concurrent appends,
// and writes that fail, which must neither pass as success nor leave a
// header count behind that announces a record that is not there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/file_handle.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/paged_file.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::ErrorOf;
using test::TDbfBuilder;
using test::TTempFolder;

std::string NamesTable(const TTempFolder& folder, int records) {
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57).Field("NAME", 'C', 8);
  for (int i = 1; i <= records; ++i) builder.Record({"r" + std::to_string(i)});
  return builder.WriteTo(folder.File("shared.dbf"));
}

void OpenTable(TDbfTable& table, const std::string& path) {
  table.SetTableName(path);
  table.Open();
}

std::uint32_t HeaderCount(const std::string& path) {
  return LoadU32LE(TTempFolder::Read(path).data() + 4);
}

bool LockFree(const std::string& path, std::int32_t page) {
  const TFileHandle probe = TFileHandle::Open(path, TFileAccess::ReadWrite);
  return probe.TryLock(TPagedFile::VirtualLockOffset(page), 1, TLockKind::lkExclusive) ==
         TLockResult::lrLocked;
}

// A pipe for one-byte signals between the test and its child process.
struct TPipe {
  int Fd[2] = {-1, -1};
  TPipe() { EXPECT_EQ(::pipe(Fd), 0); }
  ~TPipe() {
    for (const int fd : Fd)
      if (fd >= 0) ::close(fd);
  }
  void Send() const { EXPECT_EQ(::write(Fd[1], "x", 1), 1); }
  void Wait() const {
    char c = 0;
    EXPECT_EQ(::read(Fd[0], &c, 1), 1);
  }
};

// Runs `body` in a child process; its result is the child's exit status
// (0 for success). The child never returns into the test runner.
pid_t StartChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 99;
    try {
      status = body();
    } catch (...) {
      status = 98;
    }
    ::_exit(status);
  }
  return pid;
}

int ExitStatusOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(DbfTableShare, ConcurrentAppendsGetDistinctRecordNumbers) {
  TTempFolder folder;
  const std::string path = NamesTable(folder, 10);
  constexpr int kEach = 150;
  TPipe ready;
  TPipe start;
  TPipe numbers;
  // Both open first: opening repairs the header count without the header lock.
  const auto appendAll = [&](const std::string& prefix, const std::function<void(int)>& got,
                             const std::function<void()>& synchronise) {
    TDbfTable table;
    OpenTable(table, path);
    synchronise();
    for (int i = 0; i < kEach; ++i) {
      table.Append();
      table.FieldByName("NAME").SetAsString(prefix + std::to_string(i));
      table.Post();
      got(table.RecNo());
    }
  };
  const pid_t child = StartChild([&] {
    appendAll(
        "c",
        [&numbers](int recNo) {
          if (::write(numbers.Fd[1], &recNo, sizeof recNo) != sizeof recNo) ::_exit(3);
        },
        [&] {
          ready.Send();
          start.Wait();
        });
    return 0;
  });
  std::vector<int> mine;
  ready.Wait();
  appendAll(
      "p", [&mine](int recNo) { mine.push_back(recNo); }, [&start] { start.Send(); });
  ASSERT_EQ(ExitStatusOf(child), 0);

  std::set<int> all(mine.begin(), mine.end());
  for (int i = 0; i < kEach; ++i) {
    int recNo = 0;
    ASSERT_EQ(::read(numbers.Fd[0], &recNo, sizeof recNo), static_cast<ssize_t>(sizeof recNo));
    all.insert(recNo);
  }
  EXPECT_EQ(all.size(), 2u * kEach);
  EXPECT_EQ(*all.begin(), 11);
  EXPECT_EQ(*all.rbegin(), 10 + 2 * kEach);
  EXPECT_EQ(HeaderCount(path), 10u + 2 * kEach);

  TDbfTable reader;
  reader.SetTableName(path);
  reader.SetReadOnly(true);
  reader.Open();
  std::set<std::string> names;
  for (; !reader.Eof(); reader.Next()) names.insert(reader.FieldByName("NAME").AsString());
  EXPECT_EQ(names.size(), 10u + 2 * kEach);
}

TEST(DbfTableShare, AppendSkipsANumberAnotherProgramHolds) {
  TTempFolder folder;
  const std::string path = NamesTable(folder, 10);
  TPipe locked;
  TPipe done;
  // The other program is appending record 11: it holds that record's lock.
  const pid_t child = StartChild([&] {
    const TFileHandle file = TFileHandle::Open(path, TFileAccess::ReadWrite);
    if (file.TryLock(TPagedFile::VirtualLockOffset(11), 1, TLockKind::lkExclusive) !=
        TLockResult::lrLocked)
      return 1;
    locked.Send();
    done.Wait();
    return 0;
  });
  locked.Wait();
  TDbfTable table;
  OpenTable(table, path);
  table.Append();
  table.FieldByName("NAME").SetAsString("mine");
  table.Post();
  EXPECT_EQ(table.RecNo(), 12);
  EXPECT_EQ(HeaderCount(path), 11u);  // raised by one for this program's record
  done.Send();
  EXPECT_EQ(ExitStatusOf(child), 0);
}

TEST(DbfTableShare, EditOfARecordAnotherProcessEditsFailsAtOnce) {
  TTempFolder folder;
  const std::string path = NamesTable(folder, 2);
  TPipe editing;
  TPipe done;
  const pid_t child = StartChild([&] {
    TDbfTable table;
    OpenTable(table, path);
    table.Edit();
    editing.Send();
    done.Wait();
    table.Cancel();
    return 0;
  });
  editing.Wait();
  TDbfTable table;
  OpenTable(table, path);
  EXPECT_EQ(ErrorOf([&table] { table.Edit(); }), "Record locked.");
  EXPECT_EQ(table.State(), dsBrowse);
  table.Next();
  table.Edit();  // the other records stay free
  table.Cancel();
  done.Send();
  EXPECT_EQ(ExitStatusOf(child), 0);
  table.First();
  table.Edit();
  table.Cancel();
}

// Limits the size of files this process may write to `bytes`; writes beyond
// fail (the signal that would end the process is ignored).
void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(DbfTableShare, FailedWriteOfAnEditIsReportedAndKeepsTheLock) {
  TTempFolder folder;
  const std::string path = NamesTable(folder, 2);
  const std::string before = TTempFolder::Read(path);
  const int headerLength = LoadU16LE(before.data() + 8);
  const pid_t child = StartChild([&] {
    TDbfTable table;
    OpenTable(table, path);
    table.Edit();
    table.FieldByName("NAME").SetAsString("changed");
    // Only the first byte of record 1 may still be written.
    LimitFileSize(static_cast<rlim_t>(headerLength) + 1);
    if (ErrorOf([&table] { table.Post(); }) != "Error while writing occurred. (Disk full?)")
      return 1;
    if (table.State() != dsEdit) return 2;
    if (LockFree(path, 1)) return 3;
    LimitFileSize(RLIM_INFINITY);
    table.Post();
    if (table.State() != dsBrowse || !LockFree(path, 1)) return 4;
    return table.FieldByName("NAME").AsString() == "changed" ? 0 : 5;
  });
  EXPECT_EQ(ExitStatusOf(child), 0);
}

TEST(DbfTableShare, FailedAppendLeavesNoRecordAndNoCount) {
  TTempFolder folder;
  const std::string path = NamesTable(folder, 2);
  const std::size_t size = TTempFolder::Read(path).size();
  const pid_t child = StartChild([&] {
    TDbfTable table;
    OpenTable(table, path);
    table.Append();
    table.FieldByName("NAME").SetAsString("lost");
    LimitFileSize(size);
    if (ErrorOf([&table] { table.Post(); }) != "Error while writing occurred. (Disk full?)")
      return 1;
    if (table.State() != dsInsert) return 2;
    if (!LockFree(path, 3) || !LockFree(path, 0)) return 3;
    return 0;
  });
  EXPECT_EQ(ExitStatusOf(child), 0);
  EXPECT_EQ(HeaderCount(path), 2u);
  TDbfTable reader;
  reader.SetTableName(path);
  reader.SetReadOnly(true);
  reader.Open();
  EXPECT_EQ(reader.RecordCount(), 2);
}

}  // namespace
}  // namespace varkelo
