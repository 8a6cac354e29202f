// A dataset's filter: the text and options a concrete dataset compiles, and
// the OnFilterRecord event run on each record it fetches.
#include "data/dataset.h"

namespace varkelo {

bool TDataSet::RecordFilter() {
  if (!OnFilterRecord) return true;
  struct TRestore {
    TDataSet& DataSet;
    TDataSetState State;
    ~TRestore() { DataSet.RestoreState(State); }
  } restore{*this, SetTempState(dsFilter)};
  bool accept = true;
  OnFilterRecord(*this, accept);
  return accept;
}

void TDataSet::SetFilterText(const std::string& text) {
  if (text == FFilterText) return;
  FFilterText = text;
  if (Active() && FFiltered) Refresh();
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == FFiltered) return;
  FFiltered = filtered;
  if (Active()) Refresh();
}

void TDataSet::SetFilterOptions(const TFilterOptions& options) {
  if (options == FFilterOptions) return;
  FFilterOptions = options;
  if (Active() && FFiltered) Refresh();
}

}  // namespace varkelo
