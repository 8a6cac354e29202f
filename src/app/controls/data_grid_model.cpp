// Lazy reading of grid rows.
#include "app/controls/data_grid_model.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

#include "app/controls/cell_text.h"
#include "app/dialogs/guarded.h"
#include "dbf/dbf_table.h"

namespace varkelo {

namespace {

// DBF tables up to this size have every block read at once, so their row
// count is exact from the start.
constexpr std::int64_t kReadAllRecords = 65536;

std::uint32_t CacheKey(const TBookmarkData& bookmark) {
  std::uint32_t key = 0;
  std::memcpy(&key, bookmark.data(), sizeof key);
  return key;
}

}  // namespace

TDataGridModel::TDataGridModel(TDialogService& dialogs, QObject* parent)
    : QAbstractTableModel(parent), FDialogs(dialogs) {}

TDataGridModel::~TDataGridModel() = default;

// A DBF table gets the block-read row map with the read-all threshold; any other dataset gets rows
// found by scanning. FDataSet must not be null here.
std::unique_ptr<TGridRows> TDataGridModel::ReadRows() const {
  if (auto* table = dynamic_cast<TDbfTable*>(FDataSet))
    return std::make_unique<TDbfBlockRows>(*table, kReadAllRecords);
  return std::make_unique<TScannedRows>(*FDataSet);
}

// A post or cancel of an edit leaves the same rows: they are read again without
// a reset, which would close an editor the view is still committing.
bool TDataGridModel::RefreshRows() {
  // False sends Reload to a full reset: there are no rows yet, the dataset is closed or its
  // controls are off, an insert began or ended (which changes the row count by one), or columns
  // built from every field no longer match the field count.
  if (FRows == nullptr || !Reachable() || InsertRowChanged()) return false;
  if (FFixedColumns.empty() && std::ssize(FColumns) != FDataSet->FieldCount()) return false;
  std::unique_ptr<TGridRows> rows;
  try {
    rows = ReadRows();
  } catch (const std::exception&) {
    return false;  // the full reload reports it
  }
  // dataChanged cannot tell the view that rows were added or removed, so a changed count also
  // falls back to the reset.
  if (rows->Count() != FRows->Count()) return false;
  FRows = std::move(rows);
  // Every row may hold new values, so the whole cache goes, and a fresh read error may be reported
  // again.
  FCache.clear();
  FErrorReported = false;
  // index(0, 0) is only valid when both counts are positive.
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  return true;
}

void TDataGridModel::Reload(TDataSet* dataSet) {
  // The same dataset is first refreshed in place; only when that returns false does the model
  // reset.
  if (dataSet == FDataSet && RefreshRows()) return;
  beginResetModel();
  // The same dataset read again (after a post or delete) keeps the rows in view.
  const std::int64_t keptFirst = dataSet == FDataSet ? FWindowFirst : 0;
  FDataSet = dataSet;
  FCache.clear();
  FColumns.clear();
  FRows.reset();
  FErrorReported = false;
  FWindowFirst = 0;
  // Remembers whether the insert row was built, so that InsertRowChanged sees a later begin or end
  // of an insert.
  FInsertRowShown = Inserting();
  FText = TDisplayText(dataSet);
  if (dataSet != nullptr && dataSet->Active()) {
    if (FFixedColumns.empty()) {
      for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField& field = dataSet->Fields()[i];
        FColumns.push_back({FText.Decode(field.DisplayName()), i});
      }
    } else {
      for (const TGridColumn& column : FFixedColumns) {
        // A missing field gives index -1, so its column stays blank instead of failing.
        const TField* field = dataSet->FindField(column.FieldName);
        FColumns.push_back({column.Title, field ? field->Index() : -1});
      }
    }
    try {
      FRows = ReadRows();
      // With 20000 rows and the default 16384-row window, a kept first row of 10000 becomes 3616;
      // with 100 rows the limit is 0.
      FWindowFirst = std::clamp<std::int64_t>(
          keptFirst, 0, std::max<std::int64_t>(FRows->Count() - FWindowRows, 0));
    } catch (const std::exception& error) {
      FRows.reset();
      // The model stays empty, with no rows; the error is shown once control is back in the event
      // loop.
      ReportLater(this, FDialogs, error);
    }
  } else {
    // A null or closed dataset still shows the titles of the fixed columns, with no rows.
    for (const TGridColumn& column : FFixedColumns) FColumns.push_back({column.Title, -1});
  }
  endResetModel();
}

void TDataGridModel::CurrentRecordChanged() {
  const std::optional<std::int64_t> row = CurrentTableRow();
  if (!row || columnCount() == 0) return;
  const std::int64_t windowRow = *row - FWindowFirst;
  // Only a current record inside the window is repainted; its cached values are dropped so that
  // ReadRow reads them again.
  if (windowRow < 0 || windowRow >= rowCount()) return;
  const int at = static_cast<int>(windowRow);
  if (const auto bookmark = BookmarkAt(at)) FCache.erase(CacheKey(*bookmark));
  emit dataChanged(index(at, 0), index(at, columnCount() - 1));
}

bool TDataGridModel::Reachable() const {
  return FDataSet != nullptr && FDataSet->Active() && !FDataSet->ControlsDisabled();
}

bool TDataGridModel::Inserting() const {
  return FDataSet != nullptr && FDataSet->State() == dsInsert;
}

std::optional<TBookmarkData> TDataGridModel::BookmarkAt(int row) const {
  if (!FRows) return std::nullopt;
  // While the controls are off, only rows read before are known, and the dataset is not touched.
  if (!Reachable()) return FRows->KnownBookmarkAt(FWindowFirst + row);
  const std::optional<TBookmarkData> bookmark = FRows->BookmarkAt(FWindowFirst + row);
  // Rows found missing leave the view outside painting and outside this call.
  if (FRows->PendingRemoval() && !FPublishQueued) {
    FPublishQueued = true;
    QTimer::singleShot(0, const_cast<TDataGridModel*>(this),
                       [this] { const_cast<TDataGridModel*>(this)->PublishRemovals(); });
  }
  return bookmark;
}

std::optional<std::int64_t> TDataGridModel::CurrentTableRow() const {
  if (!FRows || !Reachable()) return std::nullopt;
  // While inserting, the current record is the extra last row: with first 0 and 10 rows plus the
  // insert row, rowCount is 11 and this gives table row 10.
  if (Inserting()) return FWindowFirst + rowCount() - 1;
  const TBookmark current = FDataSet->GetBookmark();
  if (!current) return std::nullopt;
  return FRows->RowOf(*current);
}

std::int64_t TDataGridModel::TableRows() const {
  return FRows ? FRows->Count() : 0;
}

void TDataGridModel::SetWindowFirst(std::int64_t first) {
  // The first row is clamped so the window never runs past the table's end. Every model row then
  // maps to a different table row, hence the reset; an unchanged position skips it.
  first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(TableRows() - FWindowRows, 0));
  if (first == FWindowFirst) return;
  beginResetModel();
  FWindowFirst = first;
  endResetModel();
}

int TDataGridModel::ShowTableRow(std::int64_t tableRow) {
  // A row outside the window centres it. With a 16384-row window and 60000 rows, table row 50000
  // sets first to 41808, and the call returns model row 8192.
  if (tableRow < FWindowFirst || tableRow >= FWindowFirst + FWindowRows)
    SetWindowFirst(tableRow - FWindowRows / 2);
  return static_cast<int>(tableRow - FWindowFirst);
}

bool TDataGridModel::MoveWindow(bool forward) {
  const std::int64_t before = FWindowFirst;
  // A half-window step that the clamp leaves unchanged (at the start or end) returns false.
  SetWindowFirst(FWindowFirst + (forward ? FWindowRows / 2 : -FWindowRows / 2));
  return FWindowFirst != before;
}

int TDataGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FRows) return 0;
  // Rows left from the window's first row, capped at the window's size, plus one for the insert
  // row. For example, 20000 rows from first 3616 give 16384.
  const std::int64_t rows =
      std::min<std::int64_t>(FRows->Count() - FWindowFirst, FWindowRows) + (Inserting() ? 1 : 0);
  return static_cast<int>(rows);
}

int TDataGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// Reads the dataset's current record, so the cursor must already be on the wanted record; missing
// fields give empty text.
QStringList TDataGridModel::ReadCurrent() const {
  QStringList values;
  for (const TColumn& column : FColumns)
    values.push_back(column.FieldIndex < 0
                         ? QString()
                         : FText.DecodeValue(FDataSet->Fields()[column.FieldIndex]));
  return values;
}

std::optional<QStringList> TDataGridModel::ReadRow(int row) const {
  if (!FRows) return std::nullopt;
  // With the controls off, only cached rows are served; any other row shows empty.
  if (!Reachable()) {
    const std::optional<TBookmarkData> known = FRows->KnownBookmarkAt(FWindowFirst + row);
    if (!known) return std::nullopt;
    const auto cached = FCache.find(CacheKey(*known));
    if (cached == FCache.end()) return std::nullopt;
    return cached->second;
  }
  // The insert row and the record under edit show the dataset's unposted values and bypass the
  // cache.
  if (IsInsertRow(row)) return ReadCurrent();
  const std::optional<TBookmarkData> bookmark = BookmarkAt(row);
  if (!bookmark) return std::nullopt;
  if (FDataSet->State() == dsEdit && FDataSet->GetBookmark() == bookmark) return ReadCurrent();
  const std::uint32_t key = CacheKey(*bookmark);
  if (const auto cached = FCache.find(key); cached != FCache.end()) return cached->second;
  QStringList values;
  // The callback reads the fields while ReadRecordAt has the bookmarked record in hand. False
  // leaves the cell empty and caches nothing.
  if (!FDataSet->ReadRecordAt(*bookmark, [&] { values = ReadCurrent(); })) return std::nullopt;
  // At the limit the whole cache is dropped at once rather than entry by entry.
  if (FCache.size() >= kCacheLimit) FCache.clear();
  FCache.emplace(key, values);
  return values;
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  try {
    const std::optional<QStringList> values = ReadRow(index.row());
    if (!values || index.column() >= values->size()) return {};
    return (*values)[index.column()];
  } catch (const std::exception& error) {
    // One report per load, reset by Reload and RefreshRows, so a failing read does not raise a
    // dialog for every cell painted.
    if (!FErrorReported) {
      FErrorReported = true;
      ReportLater(const_cast<TDataGridModel*>(this), FDialogs, error);
    }
    return {};
  }
}

void TDataGridModel::PublishRemovals() {
  // Cleared first, so a removal found while this runs can queue another publish.
  FPublishQueued = false;
  if (!FRows) return;
  while (const std::optional<TRowRange> range = FRows->PendingRemoval()) {
    const std::int64_t first = range->First - FWindowFirst;
    const std::int64_t last = range->Last - FWindowFirst;
    // An empty range is committed without telling the view.
    if (range->Last < range->First) {
      FRows->CommitRemoval();
    } else if (first >= 0 && last < rowCount()) {
      beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
      FRows->CommitRemoval();
      endRemoveRows();
    } else {
      // Rows outside the window shift it: the view starts over.
      beginResetModel();
      FRows->CommitRemoval();
      // The row count shrank, so the window's first row is clamped again.
      FWindowFirst = std::clamp<std::int64_t>(
          FWindowFirst, 0, std::max<std::int64_t>(FRows->Count() - FWindowRows, 0));
      endResetModel();
    }
  }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= columnCount()) return {};
  return FColumns[static_cast<std::size_t>(section)].Title;
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // Cells that cannot be edited stay selectable and enabled.
  if (index.column() >= columnCount() || !CanEdit()) return shown;
  const int fieldIndex = FColumns[static_cast<std::size_t>(index.column())].FieldIndex;
  if (fieldIndex < 0) return shown;
  const TField& field = FDataSet->Fields()[fieldIndex];
  // Memo text is not edited in a cell.
  if (field.ReadOnly() || IsBlobKind(field.DataType())) return shown;
  return shown | Qt::ItemIsEditable;
}

bool TDataGridModel::CanEdit() const {
  return Reachable() && FDataSet->CanModify();
}

bool TDataGridModel::Editing() const {
  return FDataSet != nullptr && (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert);
}

bool TDataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags are checked again, so an editor left open cannot write into a cell that is no longer
  // editable.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  try {
    StoreCell(index.row(), index.column(), value.toString());
  } catch (const std::exception& error) {
    ReportLater(this, FDialogs, error);
    return false;
  }
  // The stored row is read again and repainted.
  CurrentRecordChanged();
  return true;
}

// A refused value leaves the record as it was: a record put into edit state
// for this cell only leaves it again, one edited before keeps its other cells.
void TDataGridModel::StoreCell(int row, int column, const QString& typed) {
  // The insert row is already the current record. Any other row first moves the cursor to its
  // record, unless it is already there.
  if (!IsInsertRow(row)) {
    const std::optional<TBookmarkData> bookmark = BookmarkAt(row);
    if (!bookmark) return;
    if (FDataSet->GetBookmark() != bookmark) FDataSet->GotoBookmark(*bookmark);
  }
  TField& field = FDataSet->Fields()[FColumns[static_cast<std::size_t>(column)].FieldIndex];
  // True only when this call took the record from browse into edit state; only then does a failure
  // cancel it.
  const bool entered = FDataSet->State() == dsBrowse;
  if (entered) FDataSet->Edit();
  try {
    field.SetAsString(CellTextForField(field, typed));
    // Marks the edit for the next submit to post.
    FCellEdited = true;
  } catch (...) {
    if (entered) FDataSet->Cancel();
    throw;
  }
}

bool TDataGridModel::PostPending() {
  // Nothing pending counts as success.
  if (!Reachable() || !Editing()) return true;
  try {
    FDataSet->Post();
    return true;
  } catch (const std::exception& error) {
    ReportLater(this, FDialogs, error);
  }
  // After a failed post the edit is cancelled, so the rows show what the file holds; a failing
  // cancel is reported too.
  try {
    FDataSet->Cancel();
  } catch (const std::exception& error) {
    ReportLater(this, FDialogs, error);
  }
  return false;
}

// The view submits whenever its current row changes, also when it follows the
// dataset to a record someone else is editing: only cell edits are posted here.
bool TDataGridModel::submit() {
  const bool edited = FCellEdited;
  // Cleared before posting, so a failed post is not tried again by the next submit.
  FCellEdited = false;
  return !edited || PostPending();
}

void TDataGridModel::revert() {
  // Escape cancels any edit or insert in progress, whether or not a cell was stored.
  FCellEdited = false;
  if (!Reachable() || !Editing()) return;
  try {
    FDataSet->Cancel();
  } catch (const std::exception& error) {
    ReportLater(this, FDialogs, error);
  }
}

}  // namespace varkelo
