// The data navigator: first, prior, next, last, insert, delete (after a
// confirmation), edit, post, cancel and refresh on the dataset of its data
// source, each button enabled when its action applies.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

#include "data/data_source.h"

namespace varkelo {

class TDialogService;

enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
};
inline constexpr int kNavigateButtonCount = nbRefresh + 1;

// Asked before a record is deleted.
inline constexpr const char* kDeleteRecordQuestion = "Eliminare il record?";

class TDBNavigator : public QWidget {
 public:
  TDBNavigator(TDialogService& dialogs, QWidget* parent = nullptr);
  ~TDBNavigator() override;

  void SetDataSource(TDataSource* source);
  QToolButton* Button(TNavigateBtn button) const { return FButtons[button]; }
  // What a click on the button does (the same guard as a click).
  void BtnClick(TNavigateBtn button);

 private:
  class TNavigatorLink;
  void UpdateButtons();
  void Act(TNavigateBtn button, TDataSet& dataSet);

  TDialogService& FDialogs;
  std::array<QToolButton*, kNavigateButtonCount> FButtons{};
  std::unique_ptr<TNavigatorLink> FLink;
};

}  // namespace varkelo
