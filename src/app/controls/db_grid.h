// The data grid: a table view bound to a dataset through a data source,
// editing it in place when the dataset can be modified (data_grid_model.h). Its current row follows
// the dataset's current record; choosing a row moves the dataset there (GotoBookmark: a pending
// edit is posted, AfterScroll runs), inside the standard error report's guard. Of a large table the
// grid holds a window of rows (data_grid_model.h): scrolling to either end of the window moves it
// on, and Ctrl+Home and Ctrl+End jump to the table's ends.
#pragma once

#include <QTableView>
#include <memory>
#include <vector>

#include "app/controls/data_grid_model.h"
#include "data/data_source.h"

namespace varkelo {

class TDialogService;

class TDBGrid : public QTableView {
 public:
  TDBGrid(TDialogService& dialogs, QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const;
  // Empty: every field of the dataset.
  void SetColumns(std::vector<TGridColumn> columns);
  TDataGridModel& GridModel() { return *FModel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class TGridLink;
  friend class TGridLink;

  void Reload();
  void EditingChanged();
  // Handles the editing keys; false when the key is not one of them here.
  bool EditKey(const QKeyEvent& event);
  void FollowDataSet();
  void RowChosen(const QModelIndex& current);
  // The dataset's current record as the current row, scrolled into view or not.
  void SelectCurrent(bool scroll);
  void Scrolled(int value);

  TDialogService& FDialogs;
  TDataGridModel* FModel;
  std::unique_ptr<TGridLink> FLink;
  bool FFollowing = false;
};

}  // namespace varkelo
