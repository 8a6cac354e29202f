// Opening, closing and moving through a dataset: Eof/Bof, the current record
// kept at the ends, bookmarks, record numbers and failures during open.
#include <gtest/gtest.h>

#include "memory_dataset.h"

namespace varkelo::testing {
namespace {

std::vector<std::vector<TValue>> Rows(std::initializer_list<const char*> names) {
  std::vector<std::vector<TValue>> rows;
  for (const char* name : names) rows.push_back({std::string(name)});
  return rows;
}

TMemoryDataSet Names(std::initializer_list<const char*> names) {
  return TMemoryDataSet({{"NAME", ftString, 10}}, Rows(names));
}

std::string Current(TDataSet& ds) {
  return ds.FieldByName("name").AsString();
}

TEST(DataSetNavigation, OpenOnEmptyIsEofAndBofWithoutAfterScroll) {
  TMemoryDataSet ds = Names({});
  ds.LogEvents();
  ds.Open();
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeOpen", "InternalOpen", "AfterOpen"}));
}

TEST(DataSetNavigation, OpenOnRecordsScrollsToTheFirst) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.LogEvents();
  ds.Open();
  EXPECT_EQ(ds.Log,
            (std::vector<std::string>{"BeforeOpen", "InternalOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(Current(ds), "a");
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.Fields()[0].FieldNo(), 1);
}

TEST(DataSetNavigation, NextAtTheEndKeepsTheLastRecord) {
  TMemoryDataSet ds = Names({"a", "b", "c"});
  ds.Open();
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(Current(ds));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Current(ds), "c");
  EXPECT_FALSE(ds.Bof());
  ds.Prior();
  EXPECT_EQ(Current(ds), "b");
  EXPECT_FALSE(ds.Eof());
  ds.Prior();
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(Current(ds), "a");
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Current(ds), "c");
  EXPECT_EQ(ds.MoveBy(-5), 2);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.MoveBy(1), 1);
  EXPECT_EQ(Current(ds), "b");
}

TEST(DataSetNavigation, FirstOnEmptyIsBothEnds) {
  TMemoryDataSet ds = Names({});
  ds.Open();
  ds.First();
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  ds.Last();
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  ds.Next();
  EXPECT_TRUE(ds.IsEmpty());
}

TEST(DataSetNavigation, NextAtEofScrollsNoMore) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.Next();
  ASSERT_TRUE(ds.Eof());
  ds.LogEvents();
  ds.Next();
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeScroll"}));
}

TEST(DataSetNavigation, BookmarksReturnToTheRecord) {
  TMemoryDataSet ds = Names({"a", "b", "c"});
  ds.Open();
  ds.Next();
  const TBookmark mark = ds.GetBookmark();
  ASSERT_TRUE(mark);
  ds.Last();
  EXPECT_EQ(ds.CompareBookmarks(mark, ds.GetBookmark()), -1);
  EXPECT_EQ(ds.CompareBookmarks(ds.GetBookmark(), mark), 1);
  EXPECT_EQ(ds.CompareBookmarks(mark, TBookmark()), -1);
  EXPECT_EQ(ds.CompareBookmarks(TBookmark(), TBookmark()), 0);
  ds.LogEvents();
  ds.GotoBookmark(mark);
  EXPECT_EQ(Current(ds), "b");
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
  ds.SetRecNo(3);
  EXPECT_EQ(Current(ds), "c");
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST(DataSetNavigation, FailedOpenLeavesItClosed) {
  TMemoryDataSet ds = Names({"a"});
  ds.FailOpen = true;
  ds.LogEvents();
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeOpen", "InternalOpen", "InternalClose"}));
  ds.FailOpen = false;
  ds.Open();
  EXPECT_EQ(Current(ds), "a");
}

TEST(DataSetNavigation, HandlerFailuresLeaveTheStateReached) {
  TMemoryDataSet ds = Names({"a"});
  ds.BeforeOpen = [](TDataSet&) { throw EDatabaseError("no"); };
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  ds.BeforeOpen = nullptr;
  ds.AfterScroll = [](TDataSet& d) { d.FieldByName("missing"); };
  try {
    ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "mem : Field not found : \"missing\"");
  }
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(DataSetNavigation, CloseEndsClosedEvenWhenStorageFails) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.FailClose = true;
  EXPECT_THROW(ds.Close(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_EQ(ds.FindField("name"), nullptr);
}

TEST(DataSetNavigation, OperationsOnAClosedDatasetAreRefused) {
  TMemoryDataSet ds = Names({"a"});
  try {
    ds.First();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "mem : Dataset is not open");
  }
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  ds.Open();
  try {
    ds.CheckInactive();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Operation cannot be performed on an active dataset");
  }
}

}  // namespace
}  // namespace varkelo::testing
