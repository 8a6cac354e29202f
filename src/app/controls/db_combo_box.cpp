// The data-aware drop-down list's exchange with its field.
#include "app/controls/db_combo_box.h"

#include "app/dialogs/guarded.h"

namespace varkelo {

TDBComboBox::TDBComboBox(TDialogService& dialogs, const QStringList& items, QWidget* parent)
    : QComboBox(parent), FDialogs(dialogs) {
  // The items are sorted before they are added; ShowField then finds the field's value by exact
  // text.
  QStringList sorted = items;
  sorted.sort();
  addItems(sorted);
  setEditable(false);
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnEditingChange = [this] { ShowField(); };
  connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
  ShowField();
}

TDBComboBox::~TDBComboBox() {
  FLink.SetDataSource(nullptr);
}

void TDBComboBox::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  ShowField();
}

void TDBComboBox::SetDataField(std::string fieldName) {
  FLink.SetFieldName(std::move(fieldName));
}

void TDBComboBox::ShowField() {
  // While the field is shown, Chosen ignores any activation.
  FShowing = true;
  const TField* field = FLink.Field();
  // A value that matches no item selects nothing (-1).
  setCurrentIndex(field == nullptr ? -1 : findText(QString::fromStdString(field->AsString())));
  FShowing = false;
}

void TDBComboBox::Chosen(int index) {
  if (FShowing || index < 0) return;
  TField* field = FLink.Field();
  const bool stored = field != nullptr && Guarded(FDialogs, [&] {
                        if (FLink.Edit()) field->SetAsString(itemText(index).toStdString());
                      });
  // When the store failed or the dataset did not enter edit state, the list returns to the field's
  // value.
  if (!stored || !FLink.Editing()) ShowField();
}

}  // namespace varkelo
