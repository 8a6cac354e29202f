/*
 * Checks the paged file that stores a table or memo image: a fixed-size header followed by
 * fixed-size records, optionally ended by a 0x1A marker. Most tests write a byte image into a
 * temporary folder and open it by setting file name and mode, calling OpenFile, then setting
 * header and record sizes. Each test then checks counts, offsets, reads and writes against the
 * bytes on disk. The open modes are tested against missing files, auto-creation, truncation and
 * the sharing a second opener meets. Other cases cover read-ahead, short final records, when
 * header writes reach the disk, write errors on read-only opens and a caller-owned memory image.
 */
#include "dbf/core/paged_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/exceptions.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TTempFolder;

// A table image: header of headerSize bytes, count records of recordSize
// bytes whose bytes are the record number, then the end-of-file marker.
std::string TableBytes(int headerSize, int recordSize, int count) {
  // Header bytes are 'H' and every byte of record n equals n, so a read can be checked by content;
  // TableBytes(290, 100, 10) gives 290 + 1000 + 1 = 1291 bytes.
  std::string bytes(static_cast<std::size_t>(headerSize), 'H');
  for (int n = 1; n <= count; ++n)
    bytes.append(static_cast<std::size_t>(recordSize), static_cast<char>(n));
  // A single 0x1A byte after the last record is the end-of-file marker, which the record count
  // must not take for a record.
  bytes.push_back('\x1A');
  return bytes;
}

// Sets file name and mode, opens, then sets header and record sizes;
// ReadsTheHeaderWithZerosPastTheEnd expects Header() to hold the file's first headerSize bytes
// right after construction.
struct TTableFile : TPagedFile {
  TTableFile(const std::string& path, TPagedFileMode mode, int headerSize = 290,
             int recordSize = 100) {
    SetFileName(path);
    SetMode(mode);
    OpenFile();
    SetHeaderSize(headerSize);
    SetRecordSize(recordSize);
  }
};

TEST(PagedFile, CountsWholeRecordsBehindTheHeader) {
  TTempFolder folder;
  struct Case {
    std::size_t fileSize;
    std::int32_t count;
  };
  // 10 records of 100 bytes behind 290 header bytes, then the marker.
  const Case cases[] = {{1291, 10}, {1290, 10}, {1289, 9}, {1250, 9}, {290, 0}, {200, 0}, {0, 0}};
  // Counts come from whole records only: 1291 and 1290 leave 1001 or 1000 bytes, giving 10; 1289
  // leaves 999, giving 9; sizes at or below the 290-byte header give 0.
  for (const Case& c : cases) {
    // Cutting the full image to each size also yields an empty file (size 0) and one shorter than
    // its header (size 200).
    const std::string path = folder.Write("t.dbf", TableBytes(290, 100, 10).substr(0, c.fileSize));
    TTableFile file(path, pfReadWriteOpen);
    EXPECT_EQ(file.RecordCount(), c.count) << c.fileSize;
    // Record 0 counts as present even in an empty file, and so does the record numbered by the
    // count itself, 0 included; count + 1 is the first absent one.
    EXPECT_TRUE(file.IsRecordPresent(0));
    EXPECT_EQ(file.IsRecordPresent(c.count), true);
    EXPECT_FALSE(file.IsRecordPresent(c.count + 1));
  }
}

TEST(PagedFile, PlacesRecordsAndPages) {
  TTempFolder folder;
  TTableFile table(folder.Write("t.dbf", TableBytes(290, 100, 10)), pfReadOnly);
  // Table pages start after the header at header + (n − 1) × record, so record 10 sits at 290 +
  // 900 = 1190 and record 11 at 1290, where the end marker lies.
  EXPECT_EQ(table.CalcPageOffset(1), 290);
  EXPECT_EQ(table.CalcPageOffset(10), 1190);
  EXPECT_EQ(table.CalcPageOffset(11), 1290);
  // 64-bit: far records of a table above 2 GiB.
  EXPECT_EQ(table.CalcPageOffset(30'000'000), 290 + 29'999'999LL * 100);

  std::string record(100, '?');
  // Record 10 reads back as 100 bytes of value 10, that is 0x0A.
  EXPECT_TRUE(table.ReadWholeRecord(10, record.data()));
  EXPECT_EQ(record, std::string(100, '\x0A'));

  TPagedFile memo;
  // Without header-based offsets, pages count from 0 at the file's start: page 9 of 64 bytes
  // begins at 9 × 64 = 576.
  memo.SetPageOffsetByHeader(false);
  memo.SetRecordSize(64);
  EXPECT_EQ(memo.CalcPageOffset(0), 0);
  EXPECT_EQ(memo.CalcPageOffset(9), 576);
}

TEST(PagedFile, TablesAbove4GiB) {
  TTempFolder folder;
  const std::string path = folder.Write("big.dbf", std::string(290, 'H'));
  const std::int32_t count = 50'000'000;  // 5 GB of 100-byte records, sparse
  {
    // The writer lives in its own block so it is destroyed before the read-only open below.
    TTableFile file(path, pfReadWriteOpen);
    // Raising the count to 50 000 000 records reaches 290 + 5 000 000 000 bytes, past what 32 bits
    // can address; only the last record is then written.
    file.SetRecordCount(count);
    file.WriteRecord(count, std::string(100, 'z').data());
  }
  TTableFile file(path, pfReadOnly);
  // Widening to int64 keeps count × 100 from overflowing 32 bits; the expected size has no end
  // marker after the last record.
  EXPECT_EQ(file.FileSize(), 290 + std::int64_t{count} * 100);
  EXPECT_EQ(file.RecordCount(), count);
  EXPECT_TRUE(file.IsRecordPresent(count));
  std::string record(100, '?');
  ASSERT_TRUE(file.ReadWholeRecord(count, record.data()));
  EXPECT_EQ(record, std::string(100, 'z'));
}

TEST(PagedFile, MissingFileIsNotFoundUnlessItMayBeCreated) {
  TTempFolder folder;
  const std::string path = folder.File("absent.dbf");
  // None of the plain opening modes creates a missing file: each fails with a general Exception
  // quoting the path and leaves the object inactive with its mode unchanged.
  for (const TPagedFileMode mode : {pfReadOnly, pfReadWriteOpen, pfExclusiveOpen}) {
    TPagedFile file;
    file.SetFileName(path);
    file.SetMode(mode);
    try {
      file.OpenFile();
      FAIL() << "opened";
    } catch (const EDatabaseError&) {
      FAIL() << "not a database error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Open: file not found: \"" + path + "\".");
    }
    EXPECT_FALSE(file.IsActive());
    EXPECT_EQ(file.Mode(), mode);
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  struct Case {
    TPagedFileMode asked, opened;
  };
  // With auto-create the open falls back to a creating mode: read-only and read-write both become
  // pfReadWriteCreate, exclusive becomes pfExclusiveCreate.
  const Case cases[] = {{pfReadOnly, pfReadWriteCreate},
                        {pfReadWriteOpen, pfReadWriteCreate},
                        {pfExclusiveOpen, pfExclusiveCreate}};
  for (const Case& c : cases) {
    // The previous case created the file, so it is removed to make each open find it missing.
    std::filesystem::remove(path);
    TPagedFile file;
    file.SetFileName(path);
    file.SetMode(c.asked);
    file.SetAutoCreate(true);
    file.OpenFile();
    EXPECT_EQ(file.Mode(), c.opened);
    EXPECT_TRUE(file.FileCreated());
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    file.CloseFile();
    // Closing puts back the mode that was asked for rather than the creating one used to open.
    EXPECT_EQ(file.Mode(), c.asked);
  }
}

TEST(PagedFile, CreatingModesEmptyTheFile) {
  TTempFolder folder;
  // Both creating modes empty an existing 63-byte table (32 + 3 × 10 + 1) down to 0 bytes.
  for (const TPagedFileMode mode : {pfReadWriteCreate, pfExclusiveCreate}) {
    const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3));
    TPagedFile file;
    file.SetFileName(path);
    file.SetMode(mode);
    file.OpenFile();
    EXPECT_EQ(file.FileSize(), 0);
  }
  // A creating open into a folder that does not exist fails with EFOpenError and its own message,
  // not the not-found one, and keeps its mode.
  const std::string noFolder = folder.File("no/such/t.dbf");
  TPagedFile file;
  file.SetFileName(noFolder);
  file.SetMode(pfReadWriteCreate);
  try {
    file.OpenFile();
    FAIL() << "opened";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message(), "Unable to open file \"" + noFolder + "\"");
  }
  EXPECT_EQ(file.Mode(), pfReadWriteCreate);
}

// Sharing among openers that honour it: the second open of the pair is allowed or refused.
TEST(PagedFile, ModesShareAsTheyAnnounce) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3));
  struct Case {
    TPagedFileMode first, second;
    bool allowed;
  };
  // An exclusive holder admits only a reader, a read-write holder admits readers and other
  // read-write openers but no exclusive one, and a reader admits even an exclusive opener; each
  // creating mode is refused where its opening counterpart is.
  const Case cases[] = {
      {pfReadWriteOpen, pfReadWriteOpen, true},    {pfReadWriteOpen, pfReadOnly, true},
      {pfReadOnly, pfReadWriteOpen, true},         {pfReadOnly, pfExclusiveOpen, true},
      {pfExclusiveOpen, pfReadOnly, true},         {pfExclusiveOpen, pfReadWriteOpen, false},
      {pfExclusiveOpen, pfExclusiveOpen, false},   {pfReadWriteOpen, pfExclusiveOpen, false},
      {pfReadWriteOpen, pfExclusiveCreate, false}, {pfExclusiveOpen, pfReadWriteCreate, false},
  };
  for (const Case& c : cases) {
    TPagedFile first;
    first.SetFileName(path);
    first.SetMode(c.first);
    first.OpenFile();
    TPagedFile second;
    second.SetFileName(path);
    second.SetMode(c.second);
    if (c.allowed) {
      EXPECT_NO_THROW(second.OpenFile()) << c.first << " then " << c.second;
    } else {
      try {
        second.OpenFile();
        ADD_FAILURE() << c.first << " then " << c.second << " opened";
      } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Unable to open file \"" + path + "\"");
      }
      // The refused opener stays inactive, and the file keeps the full image size of 32 + 30 + 1 =
      // 63 bytes.
      EXPECT_FALSE(second.IsActive());
      // A refused creating open leaves the other holder's file whole.
      EXPECT_EQ(std::filesystem::file_size(path), 63u);
    }
  }
}

TEST(PagedFile, ReadOnlyFileOpensOnlyForReading) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3));
  // With only the owner's read bit set, a read-write open fails with EFOpenError, and the same
  // object can then open read-only.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  TPagedFile file;
  file.SetFileName(path);
  file.SetMode(pfReadWriteOpen);
  EXPECT_THROW(file.OpenFile(), EFOpenError);
  file.SetMode(pfReadOnly);
  EXPECT_NO_THROW(file.OpenFile());
}

TEST(PagedFile, ReadsTheHeaderWithZerosPastTheEnd) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", "ABCDE");
  // The file holds 5 bytes but the header is 8: missing header bytes read as zeros and no record
  // fits, so the count is 0 and record 1 is absent.
  TTableFile file(path, pfReadOnly, 8, 4);
  EXPECT_EQ(std::string(file.Header().begin(), file.Header().end()), std::string("ABCDE\0\0\0", 8));
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_FALSE(file.IsRecordPresent(1));

  // Moving the header start to byte 2 and rereading yields the file's last three bytes, 'CDE',
  // followed by five zero bytes of fill.
  file.SetHeaderOffset(2);
  file.ReadHeader();
  EXPECT_EQ(std::string(file.Header().begin(), file.Header().end()),
            std::string("CDE\0\0\0\0\0", 8));
  EXPECT_EQ(file.ReadChar(), 0);  // past the end
}

TEST(PagedFile, HeaderWritesGoOutAtOnceOnlyWhenShared) {
  TTempFolder folder;
  for (const TPagedFileMode mode : {pfReadWriteOpen, pfExclusiveOpen}) {
    // The image is 4 'H' header bytes, one 2-byte record and the marker, so byte 0 shows whether
    // the header reached the disk.
    const std::string path = folder.Write("t.dbf", TableBytes(4, 2, 1));
    TTableFile file(path, mode, 4, 2);
    file.Header()[0] = 'X';
    file.WriteHeader();
    // A shared read-write open writes the header at once; an exclusive one only marks it modified
    // and writes it on CloseFile, which the check after closing sees for both modes.
    const bool shared = mode == pfReadWriteOpen;
    EXPECT_EQ(TTempFolder::Read(path)[0], shared ? 'X' : 'H');
    EXPECT_EQ(file.HeaderModified(), !shared);
    file.CloseFile();
    EXPECT_EQ(TTempFolder::Read(path)[0], 'X');
    EXPECT_FALSE(file.WriteError());
  }
}

TEST(PagedFile, WritesOnAReadOnlyOpenChangeNothing) {
  TTempFolder folder;
  const std::string original = TableBytes(4, 2, 1);
  const std::string path = folder.Write("t.dbf", original);
  TTableFile file(path, pfReadOnly, 4, 2);
  file.Header()[0] = 'X';
  // On a read-only open, header and record writes leave the file's bytes as they were and set the
  // write-error flag instead of throwing.
  file.WriteHeader();
  EXPECT_TRUE(file.WriteError());
  file.WriteRecord(1, "zz");
  EXPECT_EQ(TTempFolder::Read(path), original);
  try {
    // CheckWriteError turns the flag into an EDbfWriteError and clears it, so a second check
    // passes.
    file.CheckWriteError();
    FAIL() << "no error";
  } catch (const EDbfWriteError& error) {
    EXPECT_EQ(error.Message(), "Error while writing occurred. (Disk full?)");
  }
  EXPECT_FALSE(file.WriteError());
  EXPECT_NO_THROW(file.CheckWriteError());
}

TEST(PagedFile, SeesRecordsAppendedByAnotherOpener) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3));
  // Both objects open the same file; the count follows the file's current size, so records the
  // writer appends after record 3 show up for the reader without reopening.
  TTableFile reader(path, pfReadWriteOpen, 32, 10);
  TTableFile writer(path, pfReadWriteOpen, 32, 10);
  EXPECT_EQ(reader.RecordCount(), 3);
  EXPECT_TRUE(reader.IsRecordPresent(3));
  writer.WriteRecord(4, std::string(10, '4').data());
  writer.WriteRecord(5, std::string(10, '5').data());
  EXPECT_EQ(writer.RecordCount(), 5);
  EXPECT_EQ(reader.RecordCount(), 5);
  EXPECT_TRUE(reader.IsRecordPresent(5));
  EXPECT_FALSE(reader.IsRecordPresent(6));
  std::string record(10, '?');
  EXPECT_TRUE(reader.ReadWholeRecord(5, record.data()));
  EXPECT_EQ(record, std::string(10, '5'));
}

TEST(PagedFile, ARecordCutShortIsNotThere) {
  TTempFolder folder;
  // Three records, the third cut after 4 of its 10 bytes.
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3).substr(0, 56));
  TTableFile file(path, pfReadWriteOpen, 32, 10);
  std::string record(10, '?');
  ASSERT_TRUE(file.ReadWholeRecord(2, record.data()));
  // A short read fails yet copies the bytes it got and zeroes the rest of the buffer, so no byte
  // of record 2 is left over.
  EXPECT_FALSE(file.ReadWholeRecord(3, record.data()));
  EXPECT_EQ(record, std::string("\3\3\3\3\0\0\0\0\0\0", 10));  // nothing left of record 2
  // ReadRecord reports the bytes it got, the 4 that remain, while the count leaves the partial
  // record out.
  EXPECT_EQ(file.ReadRecord(3, record.data()), 4u);
  EXPECT_EQ(file.RecordCount(), 2);
}

TEST(PagedFile, ReadAheadServesTheSameRecords) {
  TTempFolder folder;
  // Window of 25 bytes over 10-byte records: records straddle its edges.
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 7).substr(0, 32 + 65));
  // 32 + 65 bytes leave six whole records and 5 bytes of record 7; the read order goes forward to
  // 6 and then back to 5 and 1.
  TTableFile file(path, pfReadWriteOpen, 32, 10);
  file.SetReadAhead(25);
  std::string record(10, '?');
  for (const std::int32_t n : {1, 2, 3, 4, 6, 5, 1}) {
    ASSERT_TRUE(file.ReadWholeRecord(n, record.data())) << n;
    EXPECT_EQ(record, std::string(10, static_cast<char>(n))) << n;
  }
  EXPECT_FALSE(file.ReadWholeRecord(7, record.data()));  // cut short
  // Record 7 comes back as its 5 bytes and zero fill, as a short read does without read-ahead.
  EXPECT_EQ(record, std::string("\7\7\7\7\7\0\0\0\0\0", 10));

  // Own writes drop the window; records added by another opener are read anew.
  file.WriteRecord(2, std::string(10, 'w').data());
  ASSERT_TRUE(file.ReadWholeRecord(2, record.data()));
  EXPECT_EQ(record, std::string(10, 'w'));
  // A second opener completes record 7; the next read returns the new bytes instead of the short
  // version read earlier.
  TTableFile other(path, pfReadWriteOpen, 32, 10);
  other.WriteRecord(7, std::string(10, 'n').data());
  ASSERT_TRUE(file.ReadWholeRecord(7, record.data()));
  EXPECT_EQ(record, std::string(10, 'n'));
}

TEST(PagedFile, EndMarkerNeverOverwritesData) {
  TTempFolder folder;
  struct Case {
    std::string file;
    std::string after;
  };
  // Four 'H' header bytes and records 1 and 2 of 2 bytes each, 8 bytes with no marker.
  const std::string records = TableBytes(4, 2, 2).substr(0, 8);  // header + 2 records
  const Case cases[] = {
      {records, records + "\x1A"},           // marker missing: added
      {records + "\x1A", records + "\x1A"},  // marker present: kept
      {records + " pa", records + " pa"},    // partial record behind: kept
      {records + std::string("\0\0\0", 3), records + std::string("\0\0\0", 3)},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Write("t.dbf", c.file);
    TTableFile file(path, pfReadWriteOpen, 4, 2);
    // The marker goes after the last counted record: with 8 bytes that is 4 + 2 × 2 = 8, the
    // file's end, so it is appended; elsewhere that offset lies inside the file (byte 8 of 9, or
    // byte 10 of 11 when the 3 extra bytes count as a third record) and its byte is kept.
    file.WriteEofMarker(file.CalcPageOffset(file.RecordCount() + 1));
    EXPECT_EQ(TTempFolder::Read(path), c.after);
  }
}

TEST(PagedFile, SetRecordCountCutsAndExtends) {
  TTempFolder folder;
  const std::string path = folder.Write("t.dbf", TableBytes(32, 10, 3));
  TTableFile file(path, pfExclusiveOpen, 32, 10);
  // Cutting to 1 record leaves 32 + 10 = 42 bytes and extending to 4 gives 72, neither with an end
  // marker; writing the record just past the count raises it to 5.
  file.SetRecordCount(1);
  EXPECT_EQ(file.FileSize(), 42);
  EXPECT_EQ(file.RecordCount(), 1);
  file.SetRecordCount(4);
  EXPECT_EQ(file.FileSize(), 72);
  EXPECT_TRUE(file.IsRecordPresent(4));
  file.WriteRecord(5, std::string(10, 'x').data());
  EXPECT_EQ(file.RecordCount(), 5);
}

TEST(PagedFile, MemoryModesKeepTheCallersBytes) {
  std::string stream = TableBytes(4, 2, 3);
  TPagedFile file;
  file.SetMode(pfMemoryOpen);
  // The file works on the caller's string through this pointer, so the string must outlive it;
  // writes land in the string itself.
  file.SetMemoryStream(&stream);
  file.OpenFile();
  file.SetHeaderSize(4);
  file.SetRecordSize(2);
  EXPECT_EQ(file.RecordCount(), 3);
  // Record 4 goes to offset 4 + 3 × 2 = 10, over the marker, and grows the 11-byte string to 12.
  file.WriteRecord(4, "44");
  EXPECT_EQ(file.RecordCount(), 4);
  // The page lock is granted in memory mode, where there is no file to lock.
  EXPECT_TRUE(file.LockPage(1, false));
  file.CloseFile();
  EXPECT_EQ(stream.substr(10, 2), "44");
}

}  // namespace
}  // namespace varkelo
