// The data grid's binding to its data source.
#include "app/db_grid.h"

#include <QHeaderView>

#include "app/guarded.h"

namespace varkelo {

namespace {
// At most this many leading rows are measured when columns are sized to their contents.
constexpr int kSizingRows = 50;
}  // namespace

// Every notification except a scroll and a record change rebuilds the model. A scroll reselects
// the current record, and a record change refreshes only the current row.
class TDBGrid::TGridLink : public TDataLink {
 public:
  explicit TGridLink(TDBGrid& grid) : FGrid(grid) {}

 protected:
  void ActiveChanged() override { FGrid.Reload(); }
  // Entering or leaving edit state also rebuilds the rows.
  void EditingChanged() override { FGrid.Reload(); }
  // Posts, deletes, inserts and the re-read after a run: rows are found anew.
  void DataSetChanged() override { FGrid.Reload(); }
  void DataSetScrolled(int /*distance*/) override { FGrid.FollowDataSet(); }
  void RecordChanged(TField* /*field*/) override { FGrid.FModel->CurrentRecordChanged(); }

 private:
  TDBGrid& FGrid;
};

TDBGrid::TDBGrid(TDialogService& dialogs, QWidget* parent)
    : QTableView(parent),
      FDialogs(dialogs),
      FModel(new TDataGridModel(dialogs, this)),
      FLink(std::make_unique<TGridLink>(*this)) {
  setModel(FModel);
  // No triggers are set, so the view never opens a cell editor.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setResizeContentsPrecision(kSizingRows);
  // A change of current row made by the user moves the dataset through RowChosen; FFollowing
  // filters out the grid's own changes.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { RowChosen(current); });
}

TDBGrid::~TDBGrid() {
  // Detached first, so the data source stops notifying a link whose grid is being destroyed.
  FLink->SetDataSource(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* source) {
  FLink->SetDataSource(source);
  Reload();
}

TDataSource* TDBGrid::DataSource() const {
  return FLink->DataSource();
}

void TDBGrid::SetColumns(std::vector<TGridColumn> columns) {
  FModel->SetColumns(std::move(columns));
  Reload();
}

void TDBGrid::Reload() {
  // FFollowing is set while the model is rebuilt and columns resized, so selection changes from
  // the rebuild are not taken as the user choosing a row.
  FFollowing = true;
  FModel->Reload(FLink->Active() ? FLink->DataSet() : nullptr);
  // Columns as wide as the first rows' texts; the rest of a large table is not read for it.
  if (!horizontalHeader()->stretchLastSection()) resizeColumnsToContents();
  FFollowing = false;
  FollowDataSet();
}

void TDBGrid::FollowDataSet() {
  // None when the dataset has no current record among the rows; with no columns there is no index
  // to select either.
  const std::optional<int> row = FModel->CurrentRow();
  if (!row || FModel->columnCount() == 0) return;
  // Set so the currentRowChanged this causes does not move the dataset back through RowChosen.
  FFollowing = true;
  // Keeps the current column; with none (column -1), the first column is used.
  const QModelIndex target = FModel->index(*row, std::max(currentIndex().column(), 0));
  selectionModel()->setCurrentIndex(
      target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(target);
  FFollowing = false;
}

void TDBGrid::RowChosen(const QModelIndex& current) {
  // Ignored when the grid set the row itself, when no row is given, or when the dataset is closed.
  if (FFollowing || !current.isValid() || !FLink->Active()) return;
  TDataSet* dataSet = FLink->DataSet();
  // The insert row has no stored record to go to, and a dataset with disabled controls is not
  // moved.
  if (dataSet == nullptr || dataSet->ControlsDisabled() || FModel->IsInsertRow(current.row()))
    return;
  const std::optional<TBookmarkData> bookmark = FModel->BookmarkAt(current.row());
  // Choosing the record that is already current does nothing, so no move happens.
  if (!bookmark || dataSet->GetBookmark() == bookmark) return;
  Guarded(FDialogs, [&] { dataSet->GotoBookmark(*bookmark); });
  // Reselects the record the dataset actually reached, which differs from the chosen one if the
  // move failed.
  FollowDataSet();
}

}  // namespace varkelo
