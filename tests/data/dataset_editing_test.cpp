// Edit, insert, append, post, cancel and delete: the order of events and hooks,
// where records land, the read-only and empty refusals, and leaving edit state
// the browse way.
#include <gtest/gtest.h>

#include "memory_dataset.h"

namespace varkelo::testing {
namespace {

using TLog = std::vector<std::string>;

TMemoryDataSet Names(std::initializer_list<const char*> names) {
  std::vector<std::vector<TValue>> rows;
  for (const char* name : names) rows.push_back({std::string(name), std::nullopt});
  return TMemoryDataSet({{"NAME", ftString, 10}, {"PORT", ftString, 5}}, rows);
}

std::string Current(TDataSet& ds) {
  return ds.FieldByName("NAME").AsString();
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(DataSetEditing, InsertOrderAndPositionBeforeTheCurrentRecord) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.Open();
  ds.Next();
  ds.LogEvents();
  ds.Insert();
  EXPECT_EQ(ds.Log, (TLog{"BeforeInsert", "BeforeScroll", "SetToRecord", "InitRecord",
                          "OnNewRecord", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_FALSE(ds.IsEmpty());
  EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
  EXPECT_FALSE(ds.Modified());
  ds.FieldByName("NAME").SetAsString("new");
  EXPECT_TRUE(ds.Modified());
  ds.LogEvents();
  ds.Post();
  EXPECT_EQ(ds.Log, (TLog{"BeforePost", "InternalPost", "AfterPost"}));
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Current(ds), "new");
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a", "new", "b"}));
}

TEST(DataSetEditing, AppendGoesToTheEnd) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.Open();
  ds.Append();
  ds.FieldByName("NAME").SetAsString("z");
  ds.Post();
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a", "b", "z"}));
  EXPECT_EQ(Current(ds), "z");
}

TEST(DataSetEditing, EditPostOrderWithoutScroll) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.Open();
  ds.Next();
  ds.LogEvents();
  ds.Edit();
  EXPECT_EQ(ds.Log, (TLog{"BeforeEdit", "SetToRecord", "InternalEdit", "AfterEdit"}));
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Edit();  // already editing: nothing
  ds.FieldByName("NAME").SetAsString("B2");
  ds.LogEvents();
  ds.Post();
  EXPECT_EQ(ds.Log, (TLog{"BeforePost", "SetToRecord", "InternalPost", "AfterPost"}));
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a", "B2"}));
}

TEST(DataSetEditing, CancelRestoresWithoutScroll) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("x");
  ds.LogEvents();
  ds.Cancel();
  EXPECT_EQ(ds.Log, (TLog{"BeforeCancel", "SetToRecord", "InternalCancel", "AfterCancel"}));
  EXPECT_EQ(Current(ds), "b");

  ds.Insert();
  ds.FieldByName("NAME").SetAsString("x");
  ds.LogEvents();
  ds.Cancel();
  EXPECT_EQ(ds.Log, (TLog{"BeforeCancel", "InternalCancel", "SetToRecord", "AfterCancel"}));
  EXPECT_EQ(Current(ds), "b");
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a", "b"}));
}

TEST(DataSetEditing, DeleteOrderAndTheRecordThatBecomesCurrent) {
  TMemoryDataSet ds = Names({"a", "b", "c"});
  ds.Open();
  ds.Next();
  ds.LogEvents();
  ds.Delete();
  EXPECT_EQ(ds.Log, (TLog{"BeforeDelete", "BeforeScroll", "SetToRecord", "InternalDelete",
                          "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(Current(ds), "c");
  ds.Delete();
  EXPECT_EQ(Current(ds), "a");
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ErrorOf([&] { ds.Delete(); }), "mem : The dataset is empty");
}

TEST(DataSetEditing, DeleteWhileInsertingCancels) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.Insert();
  ds.Delete();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a"}));
}

TEST(DataSetEditing, ReadOnlyRefusesEveryChange) {
  TMemoryDataSet ds = Names({"a"});
  ds.ReadOnly = true;
  ds.Open();
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { ds.Edit(); }, [&] { ds.Insert(); }, [&] { ds.Append(); }, [&] { ds.Delete(); }})
    EXPECT_EQ(ErrorOf(change), "mem : Dataset is read-only.");
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(DataSetEditing, EditOnEmptyAppends) {
  TMemoryDataSet ds = Names({});
  ds.Open();
  ds.LogEvents();
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(ds.Log.back(), "AfterScroll");
}

TEST(DataSetEditing, FailedInternalEditStaysInBrowse) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.FailEditOnce = true;
  EXPECT_EQ(ErrorOf([&] { ds.Edit(); }), "Record locked.");
  EXPECT_EQ(ds.State(), dsBrowse);
  int offered = 0;
  ds.FailEditOnce = true;
  ds.OnEditError = [&](TDataSet&, const EDatabaseError&, TDataAction& action) {
    ++offered;
    action = daRetry;
  };
  ds.Edit();
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(ds.State(), dsEdit);
}

TEST(DataSetEditing, LeavingEditPostsModifiedAndCancelsUnmodified) {
  TMemoryDataSet ds = Names({"a", "b"});
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("A2");
  ds.Next();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"A2", "b"}));
  ds.Insert();
  ds.LogEvents();
  ds.First();
  EXPECT_EQ(ds.Log.at(0), "BeforeCancel");
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSetEditing, NewRecordValuesSetInAfterInsertCountAsChanges) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.OnNewRecord = [](TDataSet& d) { d.FieldByName("NAME").SetAsString("default"); };
  ds.AfterInsert = [](TDataSet& d) { d.FieldByName("PORT").SetAsInteger(0); };
  ds.Insert();
  EXPECT_EQ(ds.FieldByName("PORT").AsString(), "0");
  EXPECT_TRUE(ds.Modified());
  ds.CheckBrowseMode();
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSetEditing, AfterInsertFailureLeavesTheInsertState) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.AfterInsert = [](TDataSet& d) { d.FieldByName("port2").SetAsInteger(0); };
  EXPECT_EQ(ErrorOf([&] { ds.Insert(); }), "mem : Field not found : \"port2\"");
  EXPECT_EQ(ds.State(), dsInsert);
}

TEST(DataSetEditing, WritesOutsideEditAreRefused) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName("NAME").SetAsString("x"); }),
            "mem : Operation not allowed, dataset \"mem\" is not in an edit or insert state.");
  EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "mem : Dataset not in edit or insert mode");
  ds.Edit();
  ds.FieldByName("NAME").SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName("NAME").SetAsString("x"); }),
            "Field NAME cannot be modified, it is read-only.");
}

TEST(DataSetEditing, ValidationRunsBeforeTheValueIsStored) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.FieldByName("NAME").OnValidate = [](TField& f) {
    if (f.DataSet().State() == dsEdit) throw EDatabaseError("bad");
  };
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("NAME").SetAsString("x"), EDatabaseError);
  EXPECT_EQ(Current(ds), "a");
  EXPECT_FALSE(ds.Modified());
}

TEST(DataSetEditing, ClosingDropsAPendingInsert) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.Insert();
  ds.FieldByName("NAME").SetAsString("lost");
  ds.LogEvents();
  ds.Close();
  EXPECT_EQ(ds.Log, (TLog{"BeforeClose", "InternalClose", "AfterClose"}));
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"a"}));
}

TEST(DataSetEditing, FailedPostStaysInEditUnlessTheHandlerRetries) {
  TMemoryDataSet ds = Names({"a"});
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("ok");
  ds.FailPostOnce = true;
  EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "Key violation.");
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FailPostOnce = true;
  ds.OnPostError = [](TDataSet&, const EDatabaseError&, TDataAction& action) { action = daRetry; };
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.ColumnText(0), (std::vector<std::string>{"ok"}));
}

}  // namespace
}  // namespace varkelo::testing
