// The data-aware drop-down list: shows one field of the current record as the
// chosen item (none when the text is not an item); choosing an item puts the
// dataset into edit state and writes the item's text to the field. No typing.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <string>

#include "app/controls/field_data_link.h"

namespace varkelo {

class TDialogService;

class TDBComboBox : public QComboBox {
 public:
  TDBComboBox(TDialogService& dialogs, const QStringList& items, QWidget* parent = nullptr);
  ~TDBComboBox() override;

  void SetDataSource(TDataSource* source);
  void SetDataField(std::string fieldName);

 private:
  void ShowField();
  void Chosen(int index);

  TDialogService& FDialogs;
  TFieldDataLink FLink;
  bool FShowing = false;
};

}  // namespace varkelo
