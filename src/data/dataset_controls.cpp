// Telling the data sources, and through them the controls, what a dataset
// did (switched off between DisableControls and EnableControls), and that it
// is gone.
#include <algorithm>
#include <vector>

#include "data/data_source.h"
#include "data/dataset.h"

namespace varkelo {

TDataSet::~TDataSet() {
  const std::vector<TDataSource*> sources = FDataSources;
  FDataSources.clear();
  for (TDataSource* source : sources) {
    source->DetachDataSet();
    try {
      source->DataEvent(deUpdateState, nullptr, 0);
    } catch (...) {
    }
  }
}

void TDataSet::DisableControls() {
  if (FDisableCount++ == 0) FDisableState = FState;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0 || --FDisableCount > 0) return;
  if (FState != FDisableState) NotifyDataSources(deUpdateState, nullptr, 0);
  if (FState != dsInactive) NotifyDataSources(deDataSetChange, nullptr, 0);
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int info) {
  if (event == deFieldChange) {
    if (FState == dsCalcFields || FState == dsFilter || FState == dsNewValue) return;
    FModified = true;
    if (field && field->OnChange) field->OnChange(*field);
  }
  if (FDisableCount == 0) {
    NotifyDataSources(event, field, info);
  } else if (event == deUpdateState && FState == dsInactive && FDisableState != dsInactive) {
    // Controls must let go of a closed dataset even while switched off.
    FDisableState = dsInactive;
    NotifyDataSources(event, field, info);
  }
}

void TDataSet::NotifyDataSources(TDataEvent event, TField* field, int info) {
  if (FDataSources.empty()) return;
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(event, field, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  std::erase(FDataSources, source);
}

}  // namespace varkelo
