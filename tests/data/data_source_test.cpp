// Data sources and links: which notifications controls get, switching them off
// and on, auto-edit, and a dataset or source going away first.
#include "data/data_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "memory_dataset.h"

namespace varkelo::testing {
namespace {

class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Seen;
  std::string PendingValue;

 protected:
  void ActiveChanged() override { Seen.push_back(Active() ? "active" : "inactive"); }
  void CheckBrowseMode() override { Seen.push_back("checkBrowse"); }
  void DataSetChanged() override { Seen.push_back("changed"); }
  void DataSetScrolled(int distance) override {
    Seen.push_back("scrolled " + std::to_string(distance));
  }
  void EditingChanged() override { Seen.push_back(Editing() ? "editing" : "browsing"); }
  void FocusControl(TField* field) override { Seen.push_back("focus " + field->FieldName()); }
  void RecordChanged(TField* field) override {
    Seen.push_back(field ? "field " + field->FieldName() : "record");
  }
  void UpdateData() override {
    Seen.push_back("updateData");
    if (!PendingValue.empty()) DataSet()->FieldByName("NAME").SetAsString(PendingValue);
  }
};

const std::vector<TColumn> kColumns = {{"NAME", ftString, 10}};
const std::vector<std::vector<TValue>> kRows = {
    {std::string("a")}, {std::string("b")}, {std::string("c")}};

TMemoryDataSet Names() {
  return TMemoryDataSet(kColumns, kRows);
}

using TSeen = std::vector<std::string>;

TEST(DataSource, LinksFollowTheDataset) {
  TMemoryDataSet ds = Names();
  TDataSource source(&ds);
  TRecordingLink link;
  link.SetDataSource(&source);
  EXPECT_FALSE(link.Active());
  ds.Open();
  EXPECT_EQ(link.Seen, (TSeen{"active"}));
  link.Seen.clear();
  ds.Next();
  EXPECT_EQ(link.Seen, (TSeen{"checkBrowse", "scrolled 1"}));
  link.Seen.clear();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("x");
  ds.FieldByName("NAME").FocusControl();
  EXPECT_EQ(link.Seen, (TSeen{"editing", "record", "field NAME", "focus NAME"}));
  link.Seen.clear();
  link.PendingValue = "typed";
  ds.Post();
  EXPECT_EQ(link.Seen, (TSeen{"updateData", "browsing", "changed"}));
  EXPECT_EQ(ds.ColumnText(0), (TSeen{"a", "typed", "c"}));
  link.Seen.clear();
  ds.Close();
  EXPECT_EQ(link.Seen, (TSeen{"inactive"}));
  EXPECT_FALSE(link.Active());
}

TEST(DataSource, DisabledControlsHearOnlyTheEnd) {
  TMemoryDataSet ds = Names();
  TDataSource source(&ds);
  TRecordingLink link;
  link.SetDataSource(&source);
  ds.Open();
  link.Seen.clear();
  ds.DisableControls();
  ds.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  for (ds.First(); !ds.Eof(); ds.Next()) (void)ds.FieldByName("NAME").AsString();
  ds.EnableControls();
  EXPECT_TRUE(link.Seen.empty());
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(link.Seen, (TSeen{"changed"}));
  ds.EnableControls();  // unbalanced: ignored
  EXPECT_FALSE(ds.ControlsDisabled());
}

TEST(DataSource, ClosingWhileDisabledStillReachesTheControls) {
  TMemoryDataSet ds = Names();
  TDataSource source(&ds);
  TRecordingLink link;
  link.SetDataSource(&source);
  ds.Open();
  ds.DisableControls();
  ds.Close();
  EXPECT_FALSE(link.Active());
  ds.Open();
  EXPECT_FALSE(link.Active());
  ds.EnableControls();
  EXPECT_TRUE(link.Active());
}

TEST(DataSource, AutoEditPutsTheDatasetIntoEdit) {
  TMemoryDataSet ds = Names();
  TDataSource source(&ds);
  TRecordingLink link;
  link.SetDataSource(&source);
  ds.Open();
  source.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(ds.State(), dsBrowse);
  source.SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(ds.State(), dsEdit);
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Editing());
}

TEST(DataSource, EitherSideMayGoFirst) {
  TRecordingLink link;
  {
    auto ds = std::make_unique<TMemoryDataSet>(kColumns, kRows);
    TDataSource source(ds.get());
    link.SetDataSource(&source);
    ds->Open();
    ds.reset();
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.DataSet(), nullptr);
  }
  EXPECT_EQ(link.DataSource(), nullptr);
  TMemoryDataSet ds = Names();
  { TDataSource source(&ds); }
  ds.Open();
  ds.Next();
}

TEST(DataSource, SourceEventsReportStateAndData) {
  TMemoryDataSet ds = Names();
  TDataSource source(&ds);
  std::vector<TDataSetState> states;
  int dataChanges = 0;
  source.OnStateChange = [&](TDataSource& s) { states.push_back(s.State()); };
  source.OnDataChange = [&](TDataSource&, TField*) { ++dataChanges; };
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.Cancel();
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse}));
  EXPECT_GE(dataChanges, 2);
}

}  // namespace
}  // namespace varkelo::testing
