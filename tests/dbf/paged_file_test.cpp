#include "dbf/paged_file.h"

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
  std::string bytes(static_cast<std::size_t>(headerSize), 'H');
  for (int n = 1; n <= count; ++n)
    bytes.append(static_cast<std::size_t>(recordSize), static_cast<char>(n));
  bytes.push_back('\x1A');
  return bytes;
}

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
  for (const Case& c : cases) {
    const std::string path = folder.Write("t.dbf", TableBytes(290, 100, 10).substr(0, c.fileSize));
    TTableFile file(path, pfReadWriteOpen);
    EXPECT_EQ(file.RecordCount(), c.count) << c.fileSize;
    EXPECT_TRUE(file.IsRecordPresent(0));
    EXPECT_EQ(file.IsRecordPresent(c.count), true);
    EXPECT_FALSE(file.IsRecordPresent(c.count + 1));
  }
}

TEST(PagedFile, PlacesRecordsAndPages) {
  TTempFolder folder;
  TTableFile table(folder.Write("t.dbf", TableBytes(290, 100, 10)), pfReadOnly);
  EXPECT_EQ(table.CalcPageOffset(1), 290);
  EXPECT_EQ(table.CalcPageOffset(10), 1190);
  EXPECT_EQ(table.CalcPageOffset(11), 1290);
  // 64-bit: far records of a table above 2 GiB.
  EXPECT_EQ(table.CalcPageOffset(30'000'000), 290 + 29'999'999LL * 100);

  std::string record(100, '?');
  EXPECT_TRUE(table.ReadWholeRecord(10, record.data()));
  EXPECT_EQ(record, std::string(100, '\x0A'));

  TPagedFile memo;
  memo.SetPageOffsetByHeader(false);
  memo.SetRecordSize(64);
  EXPECT_EQ(memo.CalcPageOffset(0), 0);
  EXPECT_EQ(memo.CalcPageOffset(9), 576);
}

}  // namespace
}  // namespace varkelo
