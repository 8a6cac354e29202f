// Reading records beside the navigation: the record filter and its state, the
// calculated-fields pass, grid scans that leave the dataset where it was, blob
// stream references, and field definitions.
#include <gtest/gtest.h>

#include "memory_dataset.h"

namespace varkelo::testing {
namespace {

using TNames = std::vector<std::string>;

TMemoryDataSet Names(std::initializer_list<const char*> names) {
  std::vector<std::vector<TValue>> rows;
  for (const char* name : names) rows.push_back({std::string(name)});
  return TMemoryDataSet({{"NAME", ftString, 10}}, rows);
}

TNames Walk(TDataSet& ds) {
  TNames seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.Fields()[0].AsString());
  return seen;
}

TEST(DataSetRecords, FilterSkipsRecordsAndSeesThemInFilterState) {
  TMemoryDataSet ds = Names({"a", "bb", "c", "dd"});
  std::vector<TDataSetState> states;
  ds.OnFilterRecord = [&](TDataSet& d, bool& accept) {
    states.push_back(d.State());
    accept = d.FieldByName("NAME").AsString().size() == 2;
  };
  ds.Open();
  EXPECT_EQ(Walk(ds), (TNames{"a", "bb", "c", "dd"}));
  ds.First();
  ds.SetFiltered(true);  // refreshes: the current "a" is filtered out
  EXPECT_EQ(ds.Fields()[0].AsString(), "bb");
  EXPECT_EQ(Walk(ds), (TNames{"bb", "dd"}));
  ds.Last();
  ds.Prior();
  EXPECT_EQ(ds.Fields()[0].AsString(), "bb");
  ASSERT_FALSE(states.empty());
  for (const TDataSetState state : states) EXPECT_EQ(state, dsFilter);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.OnFilterRecord = [](TDataSet&, bool& accept) { accept = false; };
  ds.Refresh();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof() && ds.Bof());
}

TEST(DataSetRecords, CalculatedFieldsPassReadsTheFetchedRecord) {
  TMemoryDataSet ds = Names({"a", "b"});
  TNames seen;
  ds.OnCalcFields = [&](TDataSet& d) {
    EXPECT_EQ(d.State(), dsCalcFields);
    seen.push_back(d.FieldByName("NAME").AsString());
  };
  ds.Open();
  ds.Next();
  EXPECT_EQ(seen, (TNames{"a", "b"}));
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(DataSetRecords, ScansLeaveTheCurrentRecordAndRaiseNothing) {
  TMemoryDataSet ds = Names({"a", "b", "c"});
  ds.Open();
  ds.Next();
  const TBookmark current = ds.GetBookmark();
  ds.LogEvents();
  TNames seen;
  std::vector<TBookmarkData> marks;
  ds.ScanRecords({}, [&](const TBookmarkData& mark) {
    marks.push_back(mark);
    seen.push_back(ds.Fields()[0].AsString());
    return true;
  });
  EXPECT_EQ(seen, (TNames{"a", "b", "c"}));
  TNames rest;
  ds.ScanRecords(marks[0], [&](const TBookmarkData&) {
    rest.push_back(ds.Fields()[0].AsString());
    return false;
  });
  EXPECT_EQ(rest, (TNames{"b"}));
  std::string third;
  EXPECT_TRUE(ds.ReadRecordAt(marks[2], [&] { third = ds.Fields()[0].AsString(); }));
  EXPECT_EQ(third, "c");
  TBookmarkData gone{};
  gone[0] = 99;
  EXPECT_FALSE(ds.ReadRecordAt(gone, [] { FAIL(); }));
  for (const std::string& entry : ds.Log) EXPECT_EQ(entry, "SetToRecord");
  EXPECT_EQ(ds.Fields()[0].AsString(), "b");
  EXPECT_EQ(ds.CompareBookmarks(ds.GetBookmark(), current), 0);
  ds.Next();
  EXPECT_EQ(ds.Fields()[0].AsString(), "c");
}

TEST(DataSetRecords, ScanDuringInsertKeepsWhereTheRecordGoes) {
  for (const bool append : {false, true}) {
    TMemoryDataSet ds = Names({"a", "b", "c"});
    ds.Open();
    ds.Next();
    append ? ds.Append() : ds.Insert();
    ds.Fields()[0].SetAsString("new");
    int visited = 0;
    ds.ScanRecords({}, [&](const TBookmarkData&) { return ++visited > 0; });
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(ds.Fields()[0].AsString(), "new");
    ds.Post();
    EXPECT_EQ(ds.ColumnText(0),
              append ? (TNames{"a", "b", "c", "new"}) : (TNames{"a", "new", "b", "c"}));
  }
}

TEST(DataSetRecords, BlobReferencesReleaseOnce) {
  TMemoryDataSet ds({{"M", ftMemo}}, {{std::string("old")}});
  ds.Open();
  TField& memo = ds.FieldByName("M");
  try {
    ds.CreateBlobStream(memo, bmWrite);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "mem : Dataset not in edit or insert mode");
  }
  ds.Edit();
  {
    TBlobStreamRef stream = ds.CreateBlobStream(memo, bmReadWrite);
    stream->Seek(0, soEnd);
    const std::string more = "+more";
    stream->Write(more.data(), more.size());
    TBlobStreamRef moved = std::move(stream);
    EXPECT_FALSE(stream);
    EXPECT_EQ(memo.AsString(), "old");  // not released yet
  }
  EXPECT_EQ(memo.AsString(), "old+more");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(ds.ColumnText(0), (TNames{"old+more"}));
}

TEST(DataSetRecords, MemoryStreamPositions) {
  TMemoryStream stream;
  stream.Write("abcdef", 6);
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_EQ(stream.Seek(-2, soEnd), 4);
  char two[4] = {};
  EXPECT_EQ(stream.Read(two, 4), 2u);
  EXPECT_STREQ(two, "ef");
  EXPECT_EQ(stream.Seek(-10, soCurrent), 0);
  stream.SetSize(3);
  EXPECT_EQ(stream.ReadAll(), "abc");
  stream.Seek(5, soBeginning);
  stream.Write("z", 1);
  EXPECT_EQ(stream.ReadAll(), std::string("abc\0\0z", 6));
}

TEST(DataSetRecords, FieldDefsFindNamesWithoutCase) {
  TFieldDefs defs;
  defs.Add("NAME", ftString, 10);
  defs.Add("città", ftInteger);
  TFieldDef& port = defs.Add("Port", ftString, 5, true);
  EXPECT_EQ(port.FieldNo(), 3);
  EXPECT_EQ(defs.IndexOf("port"), 2);
  EXPECT_EQ(defs.IndexOf("name"), 0);
  EXPECT_EQ(defs.IndexOf("PORTS"), -1);
  EXPECT_EQ(defs.Find("missing"), nullptr);
  EXPECT_EQ(defs.IndexOf("\xC0"), -1);
  // Bytes outside ASCII are letters of some code page or of UTF-8: only
  // their own bytes match.
  defs.Add("\xE0", ftString, 1);
  EXPECT_EQ(defs.IndexOf("\xC0"), -1);
  EXPECT_EQ(defs.IndexOf("\xE0"), 3);
  defs.Delete(0);
  EXPECT_EQ(defs.Find("port")->FieldNo(), 2);
  EXPECT_TRUE(defs.Find("PORT")->Required());
  EXPECT_THROW(defs.Delete(9), std::out_of_range);
}

}  // namespace
}  // namespace varkelo::testing
