/*
 * Tests the file handle layer: probing whether a name exists, and open and create failures that
 * throw with the file name in the message. It also checks permission refusals, positioned reads
 * and writes at offsets past 4 GiB, and I/O results that carry the byte count with errno on
 * failure. The last test covers byte-range locks taken through two separate opens of one file.
 * Each test works inside its own temporary folder.
 */
#include "base/file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/exceptions.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

TEST(FileHandle, ProbesNames) {
  TTempFolder folder;
  const std::string file = folder.Write("present", "x");
  EXPECT_EQ(ProbeFile(file), TFileProbe::fpPresent);
  EXPECT_EQ(ProbeFile(folder.File("absent")), TFileProbe::fpMissing);
  // A name under a missing folder, or under a regular file, is reported as missing rather than as
  // an error.
  EXPECT_EQ(ProbeFile(folder.File("absent/deeper")), TFileProbe::fpMissing);
  EXPECT_EQ(ProbeFile(file + "/below-a-file"), TFileProbe::fpMissing);
}

TEST(FileHandle, ReportsRefusalsWithTheFileName) {
  TTempFolder folder;
  const std::string missing = folder.File("absent");
  try {
    TFileHandle::Open(missing, TFileAccess::ReadOnly);
    FAIL() << "opened";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message(), "Unable to open file \"" + missing + "\"");
  }
  const std::string noFolder = folder.File("no/such/folder");
  try {
    TFileHandle::OpenOrCreate(noFolder, TFileAccess::ReadWrite);
    FAIL() << "created";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(), "Unable to create file \"" + noFolder + "\"");
  }
}

TEST(FileHandle, ReadOnlyFileRefusesWriteAccess) {
  // Permission bits do not stop root, so under root the refusal cannot be observed and the test is
  // skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  TTempFolder folder;
  const std::string path = folder.Write("ro", "data");
  ::chmod(path.c_str(), 0444);
  EXPECT_THROW(TFileHandle::Open(path, TFileAccess::ReadWrite), EFOpenError);
  EXPECT_NO_THROW(TFileHandle::Open(path, TFileAccess::ReadOnly));
}

TEST(FileHandle, PositionedTransfersAt64BitOffsets) {
  TTempFolder folder;
  const TFileHandle file = TFileHandle::OpenOrCreate(folder.File("big"), TFileAccess::ReadWrite);
  // (5 << 30) + 3 is 5,368,709,123, beyond any 32-bit offset. Writing the tail first makes the
  // file 5,368,709,127 bytes long without writing the gap between.
  const std::int64_t far = (std::int64_t{5} << 30) + 3;  // beyond 4 GiB, sparse
  ASSERT_EQ(file.WriteAt("tail", 4, far).Bytes, 4u);
  ASSERT_EQ(file.WriteAt("head", 4, 0).Bytes, 4u);
  EXPECT_EQ(file.Size(), far + 4);

  char buffer[8] = {};
  const TIoResult atEnd = file.ReadAt(buffer, sizeof buffer, far);
  EXPECT_EQ(atEnd.Bytes, 4u);  // short at the end of the file, no error
  EXPECT_EQ(atEnd.Error, 0);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(file.ReadAt(buffer, 4, 2).Bytes, 4u);
  // Bytes 2 to 5 are "ad" from "head", followed by two zero bytes from the gap that was never
  // written.
  EXPECT_EQ(std::string(buffer, 4), std::string("ad\0\0", 4));
  // A read that starts past the end of the file returns 0 bytes.
  EXPECT_EQ(file.ReadAt(buffer, 4, far + 100).Bytes, 0u);

  ASSERT_TRUE(file.Truncate(6));
  EXPECT_EQ(file.Size(), 6);
}

TEST(FileHandle, FailedTransfersSayWhy) {
  TTempFolder folder;
  const std::string path = folder.Write("f", "abc");
  const TFileHandle readOnly = TFileHandle::Open(path, TFileAccess::ReadOnly);
  // Writing through a read-only handle moves no bytes and reports a nonzero errno instead of
  // throwing.
  const TIoResult refused = readOnly.WriteAt("x", 1, 0);
  EXPECT_EQ(refused.Bytes, 0u);
  EXPECT_NE(refused.Error, 0);

  // /dev/full opens for writing, but every write to it fails with ENOSPC.
  const TFileHandle full = TFileHandle::Open("/dev/full", TFileAccess::ReadWrite);
  const TIoResult noRoom = full.WriteAt("x", 1, 0);
  EXPECT_EQ(noRoom.Bytes, 0u);
  EXPECT_EQ(noRoom.Error, ENOSPC);

  // A default-constructed handle has nothing open: transfers report EBADF and Size reports -1.
  TFileHandle closed;
  EXPECT_EQ(closed.ReadAt(nullptr, 0, 0).Error, EBADF);
  EXPECT_EQ(closed.Size(), -1);
}

TEST(FileHandle, LocksConflictBetweenTwoOpensOfOneFile) {
  TTempFolder folder;
  const std::string path = folder.Write("locked", "");
  TFileHandle one = TFileHandle::Open(path, TFileAccess::ReadWrite);
  const TFileHandle two = TFileHandle::Open(path, TFileAccess::ReadWrite);
  // The locked byte lies past the end of the empty file; the locks do not need the file to reach
  // that far.
  const std::int64_t at = 0xEFFFFFFD;  // beyond the end of the file

  struct Case {
    TLockKind first, second;
    TLockResult expected;
  };
  const Case cases[] = {
      {TLockKind::lkExclusive, TLockKind::lkExclusive, TLockResult::lrConflict},
      {TLockKind::lkExclusive, TLockKind::lkShared, TLockResult::lrConflict},
      {TLockKind::lkShared, TLockKind::lkExclusive, TLockResult::lrConflict},
      {TLockKind::lkShared, TLockKind::lkShared, TLockResult::lrLocked},
  };
  // In each case one locks one byte and two then tries the same byte with the second kind. Only
  // shared with shared succeeds. Two's lock on the next byte always succeeds, so a conflict is
  // limited to the range asked for. Unlocking two bytes releases whatever two took in this round
  // before the next case.
  for (const Case& c : cases) {
    ASSERT_EQ(one.TryLock(at, 1, c.first), TLockResult::lrLocked);
    EXPECT_EQ(two.TryLock(at, 1, c.second), c.expected);
    EXPECT_EQ(two.TryLock(at + 1, 1, TLockKind::lkExclusive),
              TLockResult::lrLocked);  // next byte is free
    EXPECT_TRUE(one.Unlock(at, 1));
    EXPECT_TRUE(two.Unlock(at, 2));
  }

  // The same open may take its own range again; closing releases its locks.
  ASSERT_EQ(one.TryLock(at, 1, TLockKind::lkExclusive), TLockResult::lrLocked);
  // Locking a range that this same open already holds succeeds instead of conflicting with itself.
  EXPECT_EQ(one.TryLock(at, 1, TLockKind::lkExclusive), TLockResult::lrLocked);
  EXPECT_EQ(two.TryLock(at, 1, TLockKind::lkExclusive), TLockResult::lrConflict);
  one.Close();
  // Closing one releases its lock, so two can now take the same byte.
  EXPECT_EQ(two.TryLock(at, 1, TLockKind::lkExclusive), TLockResult::lrLocked);

  // A read-only open cannot hold an exclusive lock: refused, not a conflict.
  const TFileHandle reader = TFileHandle::Open(path, TFileAccess::ReadOnly);
  EXPECT_EQ(reader.TryLock(0, 1, TLockKind::lkExclusive), TLockResult::lrFailed);
}

}  // namespace
}  // namespace varkelo
