// The data-aware edit's exchange with its field.
#include "app/controls/db_edit.h"

#include "app/dialogs/guarded.h"

namespace varkelo {

namespace {
// QLineEdit's own limit, for fields that declare no size.
constexpr int kUnlimited = 32767;
}  // namespace

QValidator::State TFieldSizeValidator::validate(QString& input, int& /*position*/) const {
  // No limit when there is no text conversion yet or the field declares no size.
  if (FText == nullptr || FBytes <= 0) return Acceptable;
  // The length is counted in the table's encoded bytes, not in characters.
  return std::ssize(FText->Encode(input)) <= FBytes ? Acceptable : Invalid;
}

TDBEdit::TDBEdit(TDialogService& dialogs, QWidget* parent)
    : QLineEdit(parent), FDialogs(dialogs), FSizeLimit(new TFieldSizeValidator(this)) {
  // The validator is a child of this edit, which owns it.
  setValidator(FSizeLimit);
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnEditingChange = [this] { ShowField(); };
  FLink.OnUpdateData = [this] { StoreText(); };
  FLink.OnFocus = [this] { setFocus(); };
  connect(this, &QLineEdit::textEdited, this, [this] { Typed(); });
  ShowField();
}

TDBEdit::~TDBEdit() {
  FLink.SetDataSource(nullptr);
}

void TDBEdit::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  ShowField();
}

void TDBEdit::SetDataField(std::string fieldName) {
  FLink.SetFieldName(std::move(fieldName));
}

void TDBEdit::ShowField() {
  // While Typed puts the dataset into edit state, the editing-change callback must not overwrite
  // the text being typed.
  if (FEnteringEdit) return;
  const TField* field = FLink.Field();
  FModified = false;
  if (field == nullptr) {
    clear();
    setReadOnly(true);
    return;
  }
  TDataSet& dataSet = field->DataSet();
  FText = TDisplayText(&dataSet);
  setReadOnly(field->ReadOnly() || !dataSet.CanModify());
  // The maximum length counts characters; the validator adds the byte limit.
  setMaxLength(field->Size() > 0 ? field->Size() : kUnlimited);
  // FText is a member, so the address given to the validator stays valid.
  FSizeLimit->SetLimit(&FText, field->Size());
  const QString text = FText.Decode(field->AsString());
  if (text != this->text()) setText(text);
}

void TDBEdit::Typed() {
  bool editing = false;
  FEnteringEdit = true;
  Guarded(FDialogs, [&] { editing = FLink.Edit(); });
  FEnteringEdit = false;
  if (editing) {
    FModified = true;
  } else {
    // When edit state was refused, the typed text is replaced by the field's value.
    ShowField();
  }
}

void TDBEdit::StoreText() {
  TField* field = FLink.Field();
  // Writes only when the user typed since the field was last shown.
  if (field == nullptr || !FModified) return;
  field->SetAsString(FText.Encode(text()));
  FModified = false;
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
  // Stores on leaving the edit only when text was typed and the dataset is still editing; any
  // error is reported through Guarded.
  if (FModified && FLink.Editing()) Guarded(FDialogs, [&] { FLink.UpdateRecord(); });
  QLineEdit::focusOutEvent(event);
}

}  // namespace varkelo
