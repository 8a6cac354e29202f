/*
 * Checks page locking on files opened through TPagedFile. A table locks one byte per page at a
 * virtual offset far beyond its data, which leaves the record bytes free. Memo and index files can
 * lock a page's real byte range instead. RangeFree probes from a second handle to see exactly what
 * a lock covers. Waits end at a set limit, and read-only opens are refused at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dbf/core/lock_info.h"
#include "dbf/core/paged_file.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

// A 32-byte header with 10-byte records means the 62-byte test files hold the header plus three
// records.
struct TTable : TPagedFile {
  TTable(const std::string& path, TPagedFileMode mode) {
    SetFileName(path);
    SetMode(mode);
    OpenFile();
    SetHeaderSize(32);
    SetRecordSize(10);
  }
};

// Whether another open of the file could take an exclusive lock on the range.
bool RangeFree(const std::string& path, std::int64_t offset, std::int64_t length) {
  const TFileHandle probe = TFileHandle::Open(path, TFileAccess::ReadWrite);
  return probe.TryLock(offset, length, TLockKind::lkExclusive) == TLockResult::lrLocked;
}

TEST(PagedFileLock, VirtualOffsetsLieFarBeyondTheData) {
  struct Case {
    std::int32_t page;
    std::uint32_t offset;
  };
  // The offset is 0xEFFFFFFE minus the page: 1000 is 0x3E8, giving 0xEFFFFC16, and the largest
  // page gives 0x6FFFFFFF.
  const Case cases[] = {
      {0, 0xEFFFFFFE}, {1, 0xEFFFFFFD}, {1000, 0xEFFFFC16}, {0x7FFFFFFF, 0x6FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(TPagedFile::VirtualLockOffset(c.page), c.offset) << c.page;

  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", std::string(62, ' '));
  TTable table(path, pfReadWriteOpen);
  ASSERT_TRUE(table.LockPage(1000, false));
  // Only the single byte at the page's offset is taken; its neighbours stay free.
  EXPECT_FALSE(RangeFree(path, 0xEFFFFC16, 1));
  EXPECT_TRUE(RangeFree(path, 0xEFFFFC15, 1));
  EXPECT_TRUE(RangeFree(path, 0xEFFFFC17, 1));
  EXPECT_TRUE(RangeFree(path, 32, 30));  // the records themselves stay free
  EXPECT_TRUE(table.UnlockPage(1000));
  EXPECT_TRUE(RangeFree(path, 0xEFFFFC16, 1));
}

TEST(PagedFileLock, TwoOpenersExcludeEachOther) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", std::string(62, ' '));
  TTable one(path, pfReadWriteOpen);
  TTable two(path, pfReadWriteOpen);
  ASSERT_TRUE(one.LockPage(1, false));
  // Locks are per page, so the second opener is refused only the page the first one holds.
  EXPECT_FALSE(two.LockPage(1, false));
  EXPECT_TRUE(two.LockPage(2, false));  // the appender's probe moves on
  EXPECT_TRUE(two.LockPage(0, false));
  EXPECT_FALSE(one.LockPage(0, false));
  EXPECT_TRUE(one.UnlockPage(1));
  EXPECT_TRUE(two.LockPage(1, false));
}

TEST(PagedFileLock, WaitingEndsWhenTheHolderLetsGoOrAtTheLimit) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", std::string(62, ' '));
  TTable holder(path, pfReadWriteOpen);
  TTable waiter(path, pfReadWriteOpen);
  ASSERT_TRUE(holder.LockPage(0, false));

  waiter.SetLockWaitLimit(std::chrono::milliseconds(30));
  EXPECT_FALSE(waiter.LockPage(0, true));

  waiter.SetLockWaitLimit(std::chrono::seconds(20));
  // The holder lets go after 50 ms from another thread, well inside the 20 s limit, so the waiting
  // call succeeds.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder.UnlockPage(0);
  });
  EXPECT_TRUE(waiter.LockPage(0, true));
  release.join();
}

TEST(PagedFileLock, ExclusiveAndReadOnlyOpens) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", std::string(62, ' '));
  {
    TTable exclusive(path, pfExclusiveOpen);
    EXPECT_FALSE(exclusive.NeedLocks());
    EXPECT_TRUE(exclusive.LockPage(1, false));
    EXPECT_TRUE(RangeFree(path, TPagedFile::VirtualLockOffset(1), 1));  // nothing was locked
  }
  TTable reader(path, pfReadOnly);
  EXPECT_TRUE(reader.NeedLocks());
  EXPECT_FALSE(reader.LockPage(1, true));  // refused at once, no waiting: the open cannot write
}

TEST(PagedFileLock, MemoAndIndexFilesLockTheirRealPages) {
  TTempFolder folder;
  const std::string path = folder.Write("m.fpt", std::string(1024, '\0'));
  TPagedFile memo;
  memo.SetFileName(path);
  memo.SetMode(pfReadWriteOpen);
  // With no header offset and no virtual locks, page 3 of 64-byte records covers bytes 192 to 255
  // of the file itself.
  memo.SetPageOffsetByHeader(false);
  memo.OpenFile();
  memo.SetRecordSize(64);
  memo.SetVirtualLocks(false);
  ASSERT_TRUE(memo.LockPage(3, false));
  EXPECT_FALSE(RangeFree(path, 192, 1));
  EXPECT_FALSE(RangeFree(path, 255, 1));
  EXPECT_TRUE(RangeFree(path, 191, 1));
  EXPECT_TRUE(RangeFree(path, 256, 1));
}

TEST(LockInfo, StampsCounterTimeAndUser) {
  const TLockStamp stamp{13, 45, 7, 2024, 3, 5};
  struct Case {
    std::string before;
    std::string user;
    std::int32_t userLength;
    std::string after;
  };
  // The first 8 bytes take the stamp. The user name is cut to userLength, and spaces fill whatever
  // room is left after it. The first field has no room for a name.
  const Case cases[] = {
      {std::string(8, '\0'), "HOST", 0, std::string("\1\0\15\55\7\174\3\5", 8)},
      {std::string("\xFF\xFF", 2) + std::string(14, 'x'), "WORKSTATION", 5,
       std::string("\0\0\15\55\7\174\3\5", 8) + "WORKS   "},
      {std::string("\x10\x01", 2) + std::string(10, 'x'), "PC", 8,
       std::string("\x11\1\15\55\7\174\3\5", 8) + "PC  "},
      {"short", "PC", 2, "short"},  // no room: left alone
  };
  for (const Case& c : cases) {
    std::string field = c.before;
    WriteLockInfo({reinterpret_cast<std::uint8_t*>(field.data()), field.size()}, c.user,
                  c.userLength, stamp);
    EXPECT_EQ(field, c.after) << c.user;
  }
  // The current stamp depends on the clock, so only its ranges are checked.
  const TLockStamp now = CurrentLockStamp();
  EXPECT_GE(now.Year, 2024);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12 && now.Day >= 1 && now.Day <= 31);
}

}  // namespace
}  // namespace varkelo
