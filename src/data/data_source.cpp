/*
 * Wires a dataset, its data sources and their links together with raw pointers, which each side
 * unregisters on destruction or reassignment. A dataset event enters TDataSource::DataEvent, which
 * passes it to a snapshot of its links and then fires its own callbacks; each link turns the event
 * into a virtual notification. UpdateActiveAndEditing recomputes Active and Editing whenever the
 * source, the dataset state, Enabled or ReadOnly changes, calling ActiveChanged and EditingChanged
 * only on an actual change.
 */
#include "data/data_source.h"

#include <algorithm>

namespace varkelo {

// Nulls each link's pointer, so a link destroyed later does not call RemoveLink on this freed
// source.
TDataSource::~TDataSource() {
  if (FDataSet) FDataSet->RemoveDataSource(this);
  const std::vector<TDataLink*> links = FLinks;
  FLinks.clear();
  for (TDataLink* link : links) link->DetachSource();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = dataSet;
  if (FDataSet) FDataSet->AddDataSource(this);
  // Sent even when the dataset is cleared, so links see Active drop and OnStateChange fires if the
  // state changed.
  DataEvent(deUpdateState, nullptr, 0);
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* link : links) link->UpdateActiveAndEditing();
}

TDataSetState TDataSource::State() const {
  return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

void TDataSource::Edit() {
  if (FAutoEdit && FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::RemoveLink(TDataLink* link) {
  std::erase(FLinks, link);
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int info) {
  if (event == deUpdateState) {
    const TDataSetState state = State();
    const bool changed = state != FLastState;
    FLastState = state;
    // Iterates a copy, because a link's handler may add or remove links.
    for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->UpdateActiveAndEditing();
    if (changed && OnStateChange) OnStateChange(*this);
    return;
  }
  if (!FEnabled) return;
  const std::vector<TDataLink*> links = FLinks;
  // A link removed by an earlier link's handler during this pass is skipped.
  for (TDataLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
      link->DataEvent(event, field, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // Only a field change passes its field; the other changes pass null.
      if (OnDataChange) OnDataChange(*this, event == deFieldChange ? field : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

TDataLink::~TDataLink() {
  if (FDataSource) FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource) FDataSource->RemoveLink(this);
  FDataSource = source;
  if (FDataSource) FDataSource->AddLink(this);
  UpdateActiveAndEditing();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly) {
  if (readOnly == FReadOnly) return;
  FReadOnly = readOnly;
  UpdateActiveAndEditing();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // The flag is reset even if UpdateData throws; while it is set, the field change caused by
  // storing this control's own value does not call RecordChanged back on it.
  FUpdating = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FUpdating};
  UpdateData();
}

void TDataLink::UpdateActiveAndEditing() {
  const TDataSet* dataSet = DataSet();
  const bool active =
      FDataSource && FDataSource->Enabled() && dataSet != nullptr && dataSet->Active();
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  // FActive already implies the dataset is non-null, so State is read only when it exists.
  const bool editing =
      FActive && !FReadOnly && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int info) {
  switch (event) {
    case deUpdateState:
      UpdateActiveAndEditing();
      break;
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(field);
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(info);
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(field);
      break;
  }
}

}  // namespace varkelo
