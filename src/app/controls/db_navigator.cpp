// The data navigator's buttons and their enabled states.
#include "app/controls/db_navigator.h"

#include <QHBoxLayout>
#include <QStyle>

#include "app/dialogs/guarded.h"

namespace varkelo {

namespace {

// A button's object-name suffix, tooltip and accessible name, with its standard style icon.
struct TButtonLook {
  const char* Name;  // accessible name and hint
  QStyle::StandardPixmap Icon;
};

// Indexed by TNavigateBtn, so the entries must stay in the enum's order from nbFirst to nbRefresh.
constexpr std::array<TButtonLook, kNavigateButtonCount> kLooks = {{
    {"First", QStyle::SP_MediaSkipBackward},
    {"Prior", QStyle::SP_MediaSeekBackward},
    {"Next", QStyle::SP_MediaSeekForward},
    {"Last", QStyle::SP_MediaSkipForward},
    {"Insert", QStyle::SP_FileDialogNewFolder},
    {"Delete", QStyle::SP_TrashIcon},
    {"Edit", QStyle::SP_FileDialogContentsView},
    {"Post", QStyle::SP_DialogApplyButton},
    {"Cancel", QStyle::SP_DialogCancelButton},
    {"Refresh", QStyle::SP_BrowserReload},
}};

}  // namespace

// Each notification it receives only recomputes which buttons are enabled.
class TDBNavigator::TNavigatorLink : public TDataLink {
 public:
  explicit TNavigatorLink(TDBNavigator& navigator) : FNavigator(navigator) {}

 protected:
  void ActiveChanged() override { FNavigator.UpdateButtons(); }
  void EditingChanged() override { FNavigator.UpdateButtons(); }
  void DataSetChanged() override { FNavigator.UpdateButtons(); }
  void DataSetScrolled(int /*distance*/) override { FNavigator.UpdateButtons(); }

 private:
  TDBNavigator& FNavigator;
};

TDBNavigator::TDBNavigator(TDialogService& dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FLink(std::make_unique<TNavigatorLink>(*this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The index i is captured and cast back to TNavigateBtn on a click, so button order is enum
  // order.
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    auto* button = new QToolButton(this);
    const TButtonLook& look = kLooks[static_cast<std::size_t>(i)];
    // Object names join "DBNavigator1" with the look's name, e.g. "DBNavigator1First".
    button->setObjectName(QString("DBNavigator1") + look.Name);
    button->setIcon(style()->standardIcon(look.Icon));
    button->setToolTip(look.Name);
    button->setAccessibleName(look.Name);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(button);
    FButtons[static_cast<std::size_t>(i)] = button;
    connect(button, &QToolButton::clicked, this,
            [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
  }
  // With no data source yet, no dataset is active and every button starts disabled.
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  // Detached so the data source no longer notifies this navigator once it is gone.
  FLink->SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  FLink->SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
  const bool active = dataSet != nullptr;
  const bool browsing = active && dataSet->State() == dsBrowse;
  const bool editing = active && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
  const bool canModify = active && dataSet->CanModify();
  const bool hasRecords = active && !dataSet->IsEmpty();
  // Same order as TNavigateBtn. First and Prior need the dataset not at Bof, Next and Last not at
  // Eof. Insert needs a modifiable dataset; Delete and Edit also need a record and browse state.
  // Post and Cancel need edit or insert state, and Refresh needs browse state.
  const std::array<bool, kNavigateButtonCount> enabled = {
      active && !dataSet->Bof(),
      active && !dataSet->Bof(),
      active && !dataSet->Eof(),
      active && !dataSet->Eof(),
      canModify,
      canModify && hasRecords && browsing,
      canModify && hasRecords && browsing,
      editing,
      editing,
      browsing,
  };
  for (std::size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->setEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
  // A click with no active dataset does nothing.
  if (dataSet == nullptr) return;
  // The action runs inside Guarded with the dialog service, the same guard the other data controls
  // use for dataset actions.
  Guarded(FDialogs, [&] { Act(button, *dataSet); });
  // Refreshed even when no notification arrived, e.g. after a declined delete.
  UpdateButtons();
}

void TDBNavigator::Act(TNavigateBtn button, TDataSet& dataSet) {
  switch (button) {
    case nbFirst:
      dataSet.First();
      break;
    case nbPrior:
      dataSet.Prior();
      break;
    case nbNext:
      dataSet.Next();
      break;
    case nbLast:
      dataSet.Last();
      break;
    case nbInsert:
      dataSet.Insert();
      break;
    case nbDelete:
      // The record is deleted only if the user confirms the question.
      if (FDialogs.Confirm(kDeleteRecordQuestion)) dataSet.Delete();
      break;
    case nbEdit:
      dataSet.Edit();
      break;
    case nbPost:
      dataSet.Post();
      break;
    case nbCancel:
      dataSet.Cancel();
      break;
    case nbRefresh:
      dataSet.Refresh();
      break;
  }
}

}  // namespace varkelo
