// The data grid: a read-only table view bound to a dataset through a data
// source. Its current row follows the dataset's current record; choosing a row
// moves the dataset there (GotoBookmark: a pending edit is posted, AfterScroll
// runs), inside the standard error report's guard.
#pragma once

#include <QTableView>
#include <memory>
#include <vector>

#include "app/data_grid_model.h"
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

 private:
  class TGridLink;
  friend class TGridLink;

  void Reload();
  void FollowDataSet();
  void RowChosen(const QModelIndex& current);

  TDialogService& FDialogs;
  TDataGridModel* FModel;
  std::unique_ptr<TGridLink> FLink;
  bool FFollowing = false;
};

}  // namespace varkelo
