// The data-aware edit: shows one field of the current record as text. Typing
// puts the dataset into edit state; the text is written to the field when the
// edit loses the focus and when the dataset asks its controls for their values
// before a post. Input is limited to the field's size in the table's bytes,
// so nothing is cut off silently when it is stored. Without a data source or field it shows
// nothing, keeps nothing and takes no input.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <string>

#include "app/controls/display_text.h"
#include "app/controls/field_data_link.h"

namespace varkelo {

class TDialogService;

// Refuses input whose encoded form is longer than the field holds.
class TFieldSizeValidator : public QValidator {
 public:
  explicit TFieldSizeValidator(QObject* parent) : QValidator(parent) {}
  void SetLimit(const TDisplayText* text, int bytes) {
    FText = text;
    FBytes = bytes;
  }
  State validate(QString& input, int& position) const override;

 private:
  const TDisplayText* FText = nullptr;
  int FBytes = 0;
};

class TDBEdit : public QLineEdit {
 public:
  explicit TDBEdit(TDialogService& dialogs, QWidget* parent = nullptr);
  ~TDBEdit() override;

  void SetDataSource(TDataSource* source);
  void SetDataField(std::string fieldName);
  TField* Field() const { return FLink.Field(); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowField();
  void Typed();
  void StoreText();

  TDialogService& FDialogs;
  TFieldDataLink FLink;
  TDisplayText FText{nullptr};
  TFieldSizeValidator* FSizeLimit;
  bool FModified = false;
  bool FEnteringEdit = false;
};

}  // namespace varkelo
