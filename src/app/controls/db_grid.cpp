// The data grid's binding to its data source.
#include "app/controls/db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/controls/db_navigator.h"
#include "app/dialogs/guarded.h"

namespace varkelo {

namespace {
// At most this many leading rows are measured when columns are sized to their contents, so sizing
// reads only the first rows of a large table.
constexpr int kSizingRows = 50;
}  // namespace

// Relays the data source's notifications to the grid. Opening, closing and data changes rebuild
// the model, a scroll reselects the current record, and a record change refreshes only the current
// row.
class TDBGrid::TGridLink : public TDataLink {
 public:
  explicit TGridLink(TDBGrid& grid) : FGrid(grid) {}

 protected:
  void ActiveChanged() override { FGrid.Reload(); }
  // Goes to the grid's EditingChanged, which rebuilds the rows only when the model reports the
  // insert row changed.
  void EditingChanged() override { FGrid.EditingChanged(); }
  // Posts, deletes, inserts and the re-read after a run: rows are found anew.
  void DataSetChanged() override { FGrid.Reload(); }
  // The distance is unused: the grid looks up the dataset's current record afresh and selects its
  // row.
  void DataSetScrolled(int /*distance*/) override { FGrid.FollowDataSet(); }
  void RecordChanged(TField* /*field*/) override { FGrid.FModel->CurrentRecordChanged(); }

 private:
  TDBGrid& FGrid;
};

// The model gets the grid as its Qt parent. The link is held by the grid and detached in the
// destructor.
TDBGrid::TDBGrid(TDialogService& dialogs, QWidget* parent)
    : QTableView(parent),
      FDialogs(dialogs),
      FModel(new TDataGridModel(dialogs, this)),
      FLink(std::make_unique<TGridLink>(*this)) {
  setModel(FModel);
  // Which cells take an edit is the model's to say (flags).
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows. Fixed mode
  // keeps every row at that height.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setResizeContentsPrecision(kSizingRows);
  // A change of current row made by the user moves the dataset through RowChosen; changes the grid
  // makes itself are filtered out there by FFollowing.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { RowChosen(current); });
  // Reaching an end of the scroll bar may move the model's window of rows (see Scrolled).
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { Scrolled(value); });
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
  // FFollowing is set while the model is rebuilt and columns resized, so selection changes caused
  // by the rebuild are not taken as the user choosing a row.
  FFollowing = true;
  FModel->Reload(FLink->Active() ? FLink->DataSet() : nullptr);
  // Columns as wide as the first rows' texts; the rest of a large table is not read for it.
  if (!horizontalHeader()->stretchLastSection()) resizeColumnsToContents();
  FFollowing = false;
  // Once the rows exist, the dataset's current record is selected and scrolled to.
  FollowDataSet();
}

// Entering or leaving edit state changes no row; the insert row comes and goes.
void TDBGrid::EditingChanged() {
  if (FModel->InsertRowChanged()) {
    Reload();
  } else {
    FModel->CurrentRecordChanged();
  }
}

// Always scrolls: ShowTableRow moves the window so that the current record is inside it.
void TDBGrid::FollowDataSet() {
  SelectCurrent(true);
}

void TDBGrid::SelectCurrent(bool scroll) {
  const std::optional<std::int64_t> tableRow = FModel->CurrentTableRow();
  // Nothing to select when the current record has no table row, or when there are no columns to
  // build an index from.
  if (!tableRow || FModel->columnCount() == 0) return;
  FFollowing = true;
  // With scroll, ShowTableRow moves the window as needed and returns the view row. Without it, the
  // view row is the table row less the window start: table row 5030 in a window starting at 5000
  // is view row 30. A record outside the window gives a row out of range, and nothing is selected.
  const int row = scroll ? FModel->ShowTableRow(*tableRow)
                         : static_cast<int>(*tableRow - FModel->WindowFirst());
  if (row >= 0 && row < FModel->rowCount()) {
    // Keeps the current column; with none (column -1), the first column is used.
    const QModelIndex target = FModel->index(row, std::max(currentIndex().column(), 0));
    selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (scroll) scrollTo(target);
  }
  FFollowing = false;
}

// At either end of the window the window moves on, the same rows staying in view.
void TDBGrid::Scrolled(int value) {
  QScrollBar* bar = verticalScrollBar();
  // Forward only at the bar's maximum when the bar has some range. Backward only at its minimum
  // while the window does not start at table row 0.
  const bool forward = value == bar->maximum() && value > bar->minimum();
  const bool backward = value == bar->minimum() && FModel->WindowFirst() > 0;
  // Moves made by the grid itself also change the bar's value; FFollowing keeps them from moving
  // the window again.
  if (FFollowing || (!forward && !backward)) return;
  // The table row at the top of the viewport, kept so the same rows stay in view: a window
  // starting at 1000 with view row 40 on top gives 1040.
  const std::int64_t top = FModel->WindowFirst() + std::max(rowAt(0), 0);
  FFollowing = true;
  const bool moved = FModel->MoveWindow(forward);
  FFollowing = false;
  if (!moved) return;
  // Reselects the current record without scrolling, since scrolling to it would undo the position
  // restored below.
  SelectCurrent(false);
  // If the window now starts at 500, table row 1040 is view row 540, placed at the top.
  const QModelIndex first = FModel->index(static_cast<int>(top - FModel->WindowFirst()), 0);
  scrollTo(first, QAbstractItemView::PositionAtTop);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  // The data-aware keys are taken only while no cell editor is open; a key they do not handle
  // falls through.
  if (state() != EditingState && EditKey(*event)) {
    event->accept();
    return;
  }
  // Ctrl+Home and Ctrl+End go to the table's ends, not just the ends of the loaded window.
  const bool jump = event->modifiers().testFlag(Qt::ControlModifier) &&
                    (event->key() == Qt::Key_Home || event->key() == Qt::Key_End);
  // An empty table has no end to jump to, so the key gets the view's default handling.
  if (!jump || FModel->TableRows() == 0) {
    QTableView::keyPressEvent(event);
    return;
  }
  // With 1,000,000 table rows, Ctrl+End targets row 999999; ShowTableRow moves the window there
  // and returns that row's view row.
  const std::int64_t target = event->key() == Qt::Key_Home ? 0 : FModel->TableRows() - 1;
  FFollowing = true;
  const int row = FModel->ShowTableRow(target);
  FFollowing = false;
  const QModelIndex index = FModel->index(row, std::max(currentIndex().column(), 0));
  // FFollowing is already cleared here, so this change of current row reaches RowChosen and moves
  // the dataset to the record.
  setCurrentIndex(index);
  scrollTo(index);
  event->accept();
}

// The keys of a data-aware grid: Enter posts, Escape cancels, Insert (or Down
// on the last row) appends, Ctrl+Delete deletes after the confirmation.
bool TDBGrid::EditKey(const QKeyEvent& event) {
  TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
  // No active dataset, or a model that cannot edit: none of these keys are taken here.
  if (dataSet == nullptr || !FModel->CanEdit()) return false;
  const bool editing = dataSet->State() == dsEdit || dataSet->State() == dsInsert;
  const bool control = event.modifiers().testFlag(Qt::ControlModifier);
  // The last row of the table, not just of the window: the window must also reach the table's end.
  const bool lastRow = currentIndex().row() == FModel->rowCount() - 1 &&
                       FModel->WindowFirst() + FModel->rowCount() >= FModel->TableRows();
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter and Escape act only in edit or insert state; otherwise they keep their default
      // meaning.
      if (!editing) return false;
      FModel->PostPending();
      break;
    case Qt::Key_Escape:
      if (!editing) return false;
      FModel->revert();
      break;
    case Qt::Key_Insert:
      Guarded(FDialogs, [&] { dataSet->Append(); });
      break;
    case Qt::Key_Down:
      // Down appends only on the table's last row, never with Ctrl, and not while a record is
      // already being inserted, so repeated presses do not stack new records.
      if (!lastRow || control || dataSet->State() == dsInsert) return false;
      Guarded(FDialogs, [&] { dataSet->Append(); });
      break;
    case Qt::Key_Delete:
      // A plain Delete is left to the view; an empty dataset has nothing to delete.
      if (!control || dataSet->IsEmpty()) return false;
      if (FDialogs.Confirm(kDeleteRecordQuestion)) Guarded(FDialogs, [&] { dataSet->Delete(); });
      break;
    default:
      return false;
  }
  // After any handled key, the selection follows the dataset's current record, which the action
  // may have moved or left.
  FollowDataSet();
  return true;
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
  // Choosing the record that is already current does nothing, so no move or AfterScroll happens.
  if (!bookmark || dataSet->GetBookmark() == bookmark) return;
  // A record appended and left untouched is dropped, not stored blank.
  if (dataSet->State() == dsInsert && !dataSet->Modified())
    Guarded(FDialogs, [&] { dataSet->Cancel(); });
  Guarded(FDialogs, [&] { dataSet->GotoBookmark(*bookmark); });
  // Reselects the record the dataset actually reached, which differs from the chosen one if the
  // move failed.
  FollowDataSet();
}

}  // namespace varkelo
