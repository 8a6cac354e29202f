// Records served from blocks kept in memory, for walks in key order: records
// that straddle two blocks, blocks given up when the bound is reached and
// read again, a record cut short at the end of the file.
#include "dbf/record_block_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbf/file/dbf_file.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

TEST(RecordBlockCache, GivesEveryRecordAsTheFileHoldsItInAnyOrder) {
  TTempFolder folder;
  // Records of 98 bytes over four blocks of 64 KiB, a few across each border.
  TDbfBuilder builder(0x03);
  builder.Field("TEXT", 'C', 97);
  constexpr int kRecords = 2700;
  for (int i = 0; i < kRecords; ++i) builder.Record({"record " + std::to_string(i)});
  std::string bytes = TTempFolder::Read(builder.WriteTo(folder.File("t.dbf")));
  // The last record cut short, as by a program still writing it.
  bytes.resize(bytes.size() - 40);
  folder.Write("t.dbf", bytes);
  TDbfFile file;
  file.SetFileName(folder.File("t.dbf"));
  file.SetMode(pfReadOnly);
  file.Open();
  std::vector<std::int32_t> order(kRecords + 1);
  for (int i = 0; i < kRecords + 1; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  // One block kept at a time: most reads give one up.
  TRecordBlockCache cache(file, 64 * 1024);
  std::vector<std::uint8_t> cached(98);
  std::vector<std::uint8_t> direct(98);
  for (const std::int32_t recNo : order) {
    SCOPED_TRACE(recNo);
    const bool whole = file.ReadWholeRecord(recNo, direct.data());
    EXPECT_EQ(cache.ReadWholeRecord(recNo, cached.data()), whole);
    EXPECT_EQ(whole, recNo < kRecords);
    if (whole) {
      EXPECT_EQ(cached, direct);
    }
  }
}

}  // namespace
}  // namespace varkelo
