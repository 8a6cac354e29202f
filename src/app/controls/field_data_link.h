// The link of a control that shows one field of the current record. The field
// is looked up with FindField, so a column the dataset lacks leaves the control
// empty and read-only instead of raising.
#pragma once

#include <functional>
#include <string>

#include "data/data_source.h"

namespace varkelo {

class TFieldDataLink : public TDataLink {
 public:
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string name);
  // The field while the dataset is open and has it; else null.
  TField* Field() const { return FField; }
  // A typed change puts the dataset into edit state; false when it cannot.
  bool Edit() { return FField != nullptr && !FField->ReadOnly() && TDataLink::Edit(); }

  // Show the field's value again (a move, a change of the whole record or of
  // this field, opening, closing).
  std::function<void()> OnDataChange;
  std::function<void()> OnEditingChange;
  // Store the control's value into the field.
  std::function<void()> OnUpdateData;
  std::function<void()> OnFocus;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;
  void FocusControl(TField* field) override;

 private:
  void FindFieldNow();
  static void Run(const std::function<void()>& handler) {
    if (handler) handler();
  }

  std::string FFieldName;
  TField* FField = nullptr;
};

}  // namespace varkelo
