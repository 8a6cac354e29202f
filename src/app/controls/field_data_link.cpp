// Field lookup and notifications of a single-field control.
#include "app/controls/field_data_link.h"

namespace varkelo {

void TFieldDataLink::SetFieldName(std::string name) {
  FFieldName = std::move(name);
  // The field is looked up and shown at once, without waiting for a dataset event.
  FindFieldNow();
  Run(OnDataChange);
}

void TFieldDataLink::FindFieldNow() {
  TDataSet* dataSet = DataSet();
  // Null when the link is inactive, has no dataset, or the dataset lacks the field.
  FField = Active() && dataSet != nullptr ? dataSet->FindField(FFieldName) : nullptr;
}

void TFieldDataLink::ActiveChanged() {
  // Opening or closing looks the field up again (null once closed), then refreshes editing state
  // and value.
  FindFieldNow();
  Run(OnEditingChange);
  Run(OnDataChange);
}

void TFieldDataLink::EditingChanged() {
  Run(OnEditingChange);
}

void TFieldDataLink::LayoutChanged() {
  // After a layout change the field pointer is looked up again before the value is shown.
  FindFieldNow();
  Run(OnDataChange);
}

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field means the whole record changed; another field matters only when it is this
  // control's.
  if (field == nullptr || field == FField) Run(OnDataChange);
}

void TFieldDataLink::UpdateData() {
  // With no field there is nothing to store into.
  if (FField != nullptr) Run(OnUpdateData);
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field != nullptr && field == FField) Run(OnFocus);
}

}  // namespace varkelo
