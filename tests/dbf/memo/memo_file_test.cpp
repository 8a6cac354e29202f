/*
 * Exercises the memo file readers and writers for dBase III, dBase IV and VII, and FoxPro layouts
 * on files built byte by byte with TMemoBuilder. The cases cover finding a memo's end and keeping
 * reads within a damaged file. They also cover read-ahead windows, repair of a zero block length
 * in the header, creation of a missing file, a null memo file, writing and moving memos, two
 * handles on one file, and a failing write. Each test opens through OpenMemo and reads through
 * ReadMemo. Header fields are then checked with the byte helpers, FoxPro files big-endian and
 * dBase files little-endian.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/exceptions.h"
#include "dbf/memo/memo_file_variants.h"
#include "support/memo_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TMemoBuilder;
using test::TTempFolder;

std::unique_ptr<TMemoFile> OpenMemo(const std::string& path, TXBaseVersion version,
                                    TPagedFileMode mode = pfReadWriteOpen) {
  // The false argument asks for a real memo file; NullMemoFileReadsEmptyAndTouchesNothing passes
  // true instead.
  auto memo = NewMemoFile(version, false);
  memo->SetFileName(path);
  memo->SetMode(mode);
  // AutoCreate lets a missing path be created on Open, which CreatesAMissingFile relies on.
  memo->SetAutoCreate(true);
  // With record size 0 the block length comes from the header or the version's default, as
  // ReadsBlockLengthFromHeaderAndRepairsZero checks.
  memo->SetMemoRecordSize(0);
  memo->Open();
  return memo;
}

std::string ReadMemo(TMemoFile& memo, std::int32_t block) {
  // Starting from non-empty text means an empty result shows ReadMemo cleared the string rather
  // than leaving it alone.
  std::string contents = "stale";
  memo.ReadMemo(block, contents);
  return contents;
}

std::uint32_t Le16(const std::string& s, std::size_t at) {
  // Bytes are cast to uint8 before shifting so bytes above 0x7F do not sign-extend; bytes 40 00
  // read as 64 little-endian, while Be16 reads 00 40 as 64.
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8;
}
std::uint32_t Be16(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) << 8 | static_cast<std::uint8_t>(s[at + 1]);
}
std::uint32_t Le32(const std::string& s, std::size_t at) {
  return Le16(s, at) | Le16(s, at + 2) << 16;
}
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return Be16(s, at) << 16 | Be16(s, at + 2);
}

// One byte short of a 512-byte block, and exactly one block.
const std::string k511(511, 'a');
const std::string k512(512, 'b');

TEST(MemoFile, ReadsEveryLayout) {
  struct Case {
    const char* what;
    TXBaseVersion version;
    std::string file;
    std::int32_t block;
    std::string expected;
  };
  // Worked cases: with 511 bytes plus 1A filling block 1 and 1A opening block 2, the pair spans
  // the boundary and still ends the memo. A header block length of 64 is ignored by dBase III, so
  // block 8 of 64 bytes and block 1 of 512 are the same offset. FoxPro's 8-byte block header plus
  // 100 bytes spans two 64-byte blocks. dBase IV's 8 plus 150 spans three.
  const Case cases[] = {
      {"dBase III ends at 1A 1A", xBaseIII,
       TMemoBuilder::Dbase(3, 0).Raw(1, "Hello\x1A\x1Arest").Bytes(), 1, "Hello"},
      {"dBase III ends at 1A 00", xBaseIII,
       TMemoBuilder::Dbase(3, 0).Raw(1, std::string("Hi\x1A\0x", 5)).Bytes(), 1, "Hi"},
      {"terminator straddles two blocks", xBaseIII,
       TMemoBuilder::Dbase(4, 0).Raw(1, k511 + "\x1A").Raw(2, "\x1Azz").Bytes(), 1, k511},
      {"lone 1A does not end the memo", xBaseIII,
       TMemoBuilder::Dbase(4, 0)
           .Raw(1,
                "a\x1A"
                "b" +
                    std::string(509, 'c'))
           .Raw(2, "end\x1A\x1A")
           .Bytes(),
       1,
       "a\x1A"
       "b" +
           std::string(509, 'c') + "end"},
      {"later terminator in the block after a lone 1A", xBaseIII,
       TMemoBuilder::Dbase(3, 0)
           .Raw(1,
                "a\x1A"
                "b\x1A\x1Agarbage")
           .Bytes(),
       1,
       "a\x1A"
       "b"},
      {"no terminator runs to the end of the file", xBaseIII,
       TMemoBuilder::Dbase(3, 0).Raw(1, k512).Raw(2, "tail").Bytes(), 1, k512 + "tail"},
      {"1A as the file's last byte ends it", xBaseIII,
       TMemoBuilder::Dbase(3, 0).Raw(1, "text\x1A").Bytes(), 1, "text"},
      {"dBase III ignores a block length in the header", xBaseIII,
       TMemoBuilder::Dbase(3, 64).Raw(8, "yes\x1A\x1A").Bytes(), 1, "yes"},
      {"dBase IV block header, length 20", xBaseIV,
       TMemoBuilder::Dbase(3, 512).DbaseIv(1, "twelve bytes").Bytes(), 1, "twelve bytes"},
      {"dBase IV over three 64-byte blocks", xBaseVII,
       TMemoBuilder::Dbase(20, 64).DbaseIv(9, std::string(150, 'q')).Bytes(), 9,
       std::string(150, 'q')},
      {"dBase IV without the mark reads as dBase III", xBaseIV,
       TMemoBuilder::Dbase(3, 512).Raw(1, "plain\x1A\x1A").Bytes(), 1, "plain"},
      {"FoxPro length 100 over 64-byte blocks", xFoxPro,
       TMemoBuilder::FoxPro(12, 64).Fox(8, std::string(56, 'x') + std::string(44, 'y')).Bytes(), 8,
       std::string(56, 'x') + std::string(44, 'y')},
      {"FoxPro empty memo", xVisualFoxPro, TMemoBuilder::FoxPro(9, 64).Fox(8, "").Bytes(), 8, ""},
      {"block 0 is no memo", xFoxPro, TMemoBuilder::FoxPro(9, 64).Fox(8, "x").Bytes(), 0, ""},
      {"negative block is no memo", xFoxPro, TMemoBuilder::FoxPro(9, 64).Fox(8, "x").Bytes(), -5,
       ""},
      // Damaged files: never more than the file holds, never a negative copy.
      {"block past the end of the file", xFoxPro, TMemoBuilder::FoxPro(9, 64).Fox(8, "x").Bytes(),
       1000, ""},
      {"huge block number", xBaseIV, TMemoBuilder::Dbase(3, 512).DbaseIv(1, "x").Bytes(),
       0x7FFFFFFF, ""},
      {"FoxPro length beyond the file", xFoxPro,
       TMemoBuilder::FoxPro(9, 64).Fox(8, "short", 0xFFFFFFF0).Bytes(), 8, "short"},
      {"dBase IV length beyond the file", xBaseIV,
       TMemoBuilder::Dbase(3, 512).DbaseIv(1, "short", 0xFFFFFFFF).Bytes(), 1, "short"},
      {"dBase IV stored length below 8", xBaseIV,
       TMemoBuilder::Dbase(3, 512).DbaseIv(1, "abc", 7).Bytes(), 1, ""},
      {"dBase IV stored length 0", xBaseIV,
       TMemoBuilder::Dbase(3, 512).DbaseIv(1, "abc", 0).Bytes(), 1, ""},
      {"block length below 8", xFoxPro,
       TMemoBuilder::FoxPro(200, 4).Fox(130, "tiny blocks").Bytes(), 130, "tiny blocks"},
      {"file ends inside the block header", xFoxPro,
       TMemoBuilder::FoxPro(9, 64).Fox(8, "abc").Size(515).Bytes(), 8, ""},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    // Every case rewrites the same file name, and read-only opening keeps the built bytes as they
    // are.
    const std::string path = folder.Write("m.memo", c.file);
    auto memo = OpenMemo(path, c.version, pfReadOnly);
    EXPECT_EQ(ReadMemo(*memo, c.block), c.expected) << c.what;
    // Through read-ahead windows too, smaller and larger than the memo.
    for (const std::size_t window : {48, 700, 1 << 16}) {
      memo->SetReadAhead(window);
      EXPECT_EQ(ReadMemo(*memo, c.block), c.expected) << c.what << " " << window;
      EXPECT_EQ(ReadMemo(*memo, c.block), c.expected) << c.what << " " << window;
    }
  }
}

// Memos read through a window in record order, backwards and at random give
// what they give without one; a memo written meanwhile is read anew.
TEST(MemoFile, ReadAheadServesTheSameMemosInAnyOrder) {
  TTempFolder folder;
  TMemoBuilder builder = TMemoBuilder::FoxPro(0, 64);
  std::vector<std::pair<std::int32_t, std::string>> memos;
  std::int32_t block = 8;
  for (int i = 0; i < 200; ++i) {
    // Lengths cycle as i * 37 mod 300, so i = 9 gives 33 bytes of 'j' and some memos are empty.
    const std::string contents(static_cast<std::size_t>(i * 37 % 300),
                               static_cast<char>('a' + i % 26));
    builder.Fox(block, contents);
    memos.emplace_back(block, contents);
    // Each memo takes its 8-byte header plus contents, rounded up to 64-byte blocks: 33 bytes take
    // one block, 299 bytes take five.
    block += static_cast<std::int32_t>((contents.size() + 8 + 63) / 64);
  }
  const std::string path = folder.Write("m.fpt", builder.Bytes());
  auto memo = OpenMemo(path, xVisualFoxPro);
  memo->SetReadAhead(1024);
  std::vector<std::size_t> order(memos.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<std::size_t> backwards(order.rbegin(), order.rend());
  std::vector<std::size_t> scattered = order;
  for (std::size_t i = 0; i < scattered.size(); ++i)
    std::swap(scattered[i], scattered[i * 7919 % scattered.size()]);
  // Record order comes again last, after the window has been moved about by the other two orders.
  for (const auto& sequence : {order, backwards, scattered, order}) {
    for (const std::size_t i : sequence)
      EXPECT_EQ(ReadMemo(*memo, memos[i].first), memos[i].second) << memos[i].first;
  }
  const std::int32_t written = memo->WriteMemo(memos[3].first, 0, "new contents");
  EXPECT_EQ(ReadMemo(*memo, written), "new contents");
  // memos[2] lies just before memos[3] in the file, so a window holding both must still give its
  // old contents after the write.
  EXPECT_EQ(ReadMemo(*memo, memos[2].first), memos[2].second);
}

TEST(MemoFile, ReadsBlockLengthFromHeaderAndRepairsZero) {
  struct Case {
    TXBaseVersion version;
    std::string file;
    std::int32_t blockLength;
    std::size_t at;
    std::uint32_t stored;  // block length in the file after open
  };
  // FoxPro keeps the block length big-endian at offset 6, and dBase little-endian at 20. A zero
  // there becomes 64 for FoxPro and 512 for dBase IV, and a 3-byte file gets a full header. dBase
  // III reports 512 but leaves the stored 0.
  const Case cases[] = {
      {xFoxPro, TMemoBuilder::FoxPro(9, 0).Bytes(), 64, 6, 64},
      {xVisualFoxPro, TMemoBuilder::FoxPro(9, 32).Bytes(), 32, 6, 32},
      {xBaseIV, TMemoBuilder::Dbase(1, 0).Bytes(), 512, 20, 512},
      {xBaseVII, TMemoBuilder::Dbase(1, 1024).Bytes(), 1024, 20, 1024},
      {xBaseIV, std::string("\x01\0\0", 3), 512, 20, 512},  // header cut short
      {xBaseIII, TMemoBuilder::Dbase(1, 0).Bytes(), 512, 20, 0},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.Write("m.memo", c.file);
    auto memo = OpenMemo(path, c.version);
    EXPECT_EQ(memo->BlockLength(), c.blockLength);
    const std::string bytes = TTempFolder::Read(path);
    // Guards the two-byte read at c.at against a file shorter than the header.
    ASSERT_GE(bytes.size(), c.at + 2);
    EXPECT_EQ(IsFoxKind(c.version) ? Be16(bytes, c.at) : Le16(bytes, c.at), c.stored);
  }
}

TEST(MemoFile, RepairOfAReadOnlyFileChangesNothing) {
  TTempFolder folder;
  const std::string original = TMemoBuilder::FoxPro(9, 0).Fox(8, "kept").Bytes();
  const std::string path = folder.Write("m.fpt", original);
  auto memo = OpenMemo(path, xFoxPro, pfReadOnly);
  EXPECT_EQ(ReadMemo(*memo, 8), "kept");
  // The zero block length needs repair, but the file is read-only, so the repair write fails, the
  // read still succeeds and the file is left byte for byte.
  EXPECT_TRUE(memo->WriteError());
  memo->Close();
  EXPECT_EQ(TTempFolder::Read(path), original);
}

TEST(MemoFile, CreatesAMissingFile) {
  struct Case {
    TXBaseVersion version;
    std::uint32_t nextFree;
    std::uint32_t blockLength;
  };
  // FoxPro's first block behind the 512-byte header is 8 with 64-byte blocks.
  const Case cases[] = {{xBaseIII, 1, 0},
                        {xBaseIV, 1, 512},
                        {xBaseVII, 1, 512},
                        {xFoxPro, 8, 64},
                        {xVisualFoxPro, 8, 64}};
  for (const TPagedFileMode mode : {pfReadWriteOpen, pfExclusiveOpen}) {
    for (const Case& c : cases) {
      TTempFolder folder;
      const std::string path = folder.File("new.memo");
      {
        auto memo = OpenMemo(path, c.version, mode);
        EXPECT_EQ(ReadMemo(*memo, 1), "");
      }
      const std::string bytes = TTempFolder::Read(path);
      // A new file is its 512-byte header alone, since reading block 1 writes no memo.
      ASSERT_EQ(bytes.size(), 512u);
      const bool fox = IsFoxKind(c.version);
      EXPECT_EQ(fox ? Be32(bytes, 0) : Le32(bytes, 0), c.nextFree);
      EXPECT_EQ(fox ? Be16(bytes, 6) : Le16(bytes, 20), c.blockLength);
      if (c.version == xBaseIII) {
        EXPECT_EQ(bytes[16], 3);
      }
    }
  }
}

TEST(MemoFile, NullMemoFileReadsEmptyAndTouchesNothing) {
  TTempFolder folder;
  // The true argument makes a null memo file: it opens without a file, reads empty, writes
  // nothing, returns block 0 and grants every lock.
  auto memo = NewMemoFile(xBaseIV, true);
  memo->SetFileName(folder.File("absent.dbt"));
  memo->SetMode(pfReadOnly);
  memo->SetAutoCreate(true);
  memo->Open();
  EXPECT_TRUE(memo->Opened());
  EXPECT_EQ(ReadMemo(*memo, 1), "");
  EXPECT_EQ(memo->WriteMemo(0, 0, "lost"), 0);
  EXPECT_TRUE(memo->LockPage(1, false));
  memo->Close();
  EXPECT_FALSE(std::filesystem::exists(folder.File("absent.dbt")));
}

TEST(MemoFile, WritesMemosThatReadBack) {
  for (const TXBaseVersion version : {xBaseIII, xBaseIV, xFoxPro}) {
    TTempFolder folder;
    const std::string path = folder.File("w.memo");
    auto memo = OpenMemo(path, version);
    const std::int32_t first = memo->WriteMemo(0, 0, "first memo");
    const std::int32_t second = memo->WriteMemo(0, 0, std::string(700, 's'));
    // The first memo lies at or behind the 512-byte header whatever the block length.
    EXPECT_GE(std::int64_t{first} * memo->BlockLength(), 512) << version;
    EXPECT_GT(second, first);
    // Shorter contents stay in their blocks, longer ones move behind everything.
    EXPECT_EQ(memo->WriteMemo(first, 10, "shorter"), first);
    const std::int32_t moved = memo->WriteMemo(first, 7, std::string(2000, 'L'));
    EXPECT_GT(moved, second);
    EXPECT_EQ(ReadMemo(*memo, first), "shorter");
    EXPECT_EQ(ReadMemo(*memo, second), std::string(700, 's'));
    EXPECT_EQ(ReadMemo(*memo, moved), std::string(2000, 'L'));
    // Writing empty contents gives block 0, the same value reads treat as no memo.
    EXPECT_EQ(memo->WriteMemo(moved, 2000, ""), 0);
    memo->Close();

    // The header's next free block lies behind the last memo.
    const std::string bytes = TTempFolder::Read(path);
    const bool fox = version == xFoxPro;
    const std::uint32_t nextFree = fox ? Be32(bytes, 0) : Le32(bytes, 0);
    auto reopened = OpenMemo(path, version);
    // After the moved memo, the next free block times the block length equals the file size, so
    // nothing was left beyond it.
    EXPECT_EQ(std::int64_t{nextFree} * reopened->BlockLength(),
              static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(ReadMemo(*reopened, moved), std::string(2000, 'L'));
  }
}

TEST(MemoFile, TwoWritersSharingTheFileNeverShareBlocks) {
  TTempFolder folder;
  const std::string path = folder.File("s.fpt");
  auto one = OpenMemo(path, xFoxPro);
  auto two = OpenMemo(path, xFoxPro);
  // The two handles alternate writes; each memo gets its own blocks, and each handle reads what
  // the other wrote.
  const std::int32_t a = one->WriteMemo(0, 0, std::string(100, 'a'));
  const std::int32_t b = two->WriteMemo(0, 0, std::string(100, 'b'));
  const std::int32_t c = one->WriteMemo(0, 0, std::string(100, 'c'));
  EXPECT_EQ(ReadMemo(*two, a), std::string(100, 'a'));
  EXPECT_EQ(ReadMemo(*one, b), std::string(100, 'b'));
  EXPECT_EQ(ReadMemo(*two, c), std::string(100, 'c'));
}

TEST(MemoFile, FailedWriteRaises) {
  auto memo = NewMemoFile(xFoxPro, false);
  // Writes to /dev/full fail with no space, so the first memo write must raise EDbfWriteError with
  // the disk-full text.
  memo->SetFileName("/dev/full");
  memo->SetMode(pfExclusiveOpen);
  memo->Open();
  try {
    memo->WriteMemo(0, 0, "no room");
    FAIL() << "no error";
  } catch (const EDbfWriteError& error) {
    EXPECT_STREQ(error.what(), "Error while writing occurred. (Disk full?)");
  }
}

}  // namespace
}  // namespace varkelo
