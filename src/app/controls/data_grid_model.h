// The table model behind a data grid: one column per field (or the columns
// asked for), one row per record the dataset shows, read lazily through the
// row map of grid_rows.h. A view keeps data of its own for every row it is
// given, so the model gives it a window of at most WindowRows() rows of the
// table at a time, which the grid moves as the user scrolls or jumps. Shown rows are cached by
// record; while the dataset's controls are switched off the model serves the cache only and never
// touches the dataset, so a repaint cannot move the cursor under a loop that walks the table. While
// a record is being inserted it shows as one more row at the end.
//
// When the dataset can be modified its cells are edited in place: a committed
// cell makes its row the current record (through the row map), puts it into
// edit state and sets the field; submit (Enter, leaving the row) posts and
// revert (Escape) cancels. Errors go to the standard error report once control
// is back in the event loop, as the view is in the middle of closing its editor.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/controls/display_text.h"
#include "app/controls/grid_rows.h"
#include "data/dataset.h"

namespace varkelo {

class TDialogService;

struct TGridColumn {
  std::string FieldName;
  QString Title;
};

class TDataGridModel : public QAbstractTableModel {
 public:
  TDataGridModel(TDialogService& dialogs, QObject* parent);
  ~TDataGridModel() override;

  // Empty: every field, titled with its name, in field order.
  void SetColumns(std::vector<TGridColumn> columns) { FFixedColumns = std::move(columns); }
  // Rebuilds rows and columns for the dataset (null or closed: none).
  void Reload(TDataSet* dataSet);
  // The current record's values changed (editing): that row is re-read.
  void CurrentRecordChanged();

  // --- The window: model row r is row WindowFirst() + r of the table.
  int WindowRows() const { return FWindowRows; }
  void SetWindowRows(int rows) { FWindowRows = rows; }
  std::int64_t WindowFirst() const { return FWindowFirst; }
  std::int64_t TableRows() const;
  // Moves the window so that the table's row is inside it; returns its model row.
  int ShowTableRow(std::int64_t tableRow);
  // Moves the window by about half its size; false at the table's end.
  bool MoveWindow(bool forward);

  // The record of a row; while the controls are off only rows read before are known.
  std::optional<TBookmarkData> BookmarkAt(int row) const;
  // The table row of the dataset's current record (the insert row while inserting).
  std::optional<std::int64_t> CurrentTableRow() const;
  bool IsInsertRow(int row) const { return Inserting() && row == rowCount() - 1; }
  // The dataset began or ended an insert since the rows were last built.
  bool InsertRowChanged() const { return Inserting() != FInsertRowShown; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool submit() override;
  void revert() override;

  // The dataset is reachable and can be modified.
  bool CanEdit() const;
  // Posts a pending edit or insert; on failure reports it and cancels, so the
  // rows show what the file holds. False when it failed.
  bool PostPending();

 private:
  struct TColumn {
    QString Title;
    int FieldIndex = -1;  // -1: the field is missing, the column shows nothing
  };
  static constexpr std::size_t kCacheLimit = 8192;
  static constexpr int kDefaultWindowRows = 16384;

  bool Inserting() const;
  bool Reachable() const;
  QStringList ReadCurrent() const;
  std::optional<QStringList> ReadRow(int row) const;
  void PublishRemovals();
  std::unique_ptr<TGridRows> ReadRows() const;
  bool RefreshRows();
  void StoreCell(int row, int column, const QString& typed);
  bool Editing() const;
  void SetWindowFirst(std::int64_t first);

  TDialogService& FDialogs;
  TDataSet* FDataSet = nullptr;
  std::vector<TGridColumn> FFixedColumns;
  std::vector<TColumn> FColumns;
  std::unique_ptr<TGridRows> FRows;
  TDisplayText FText{nullptr};
  mutable std::unordered_map<std::uint32_t, QStringList> FCache;
  mutable bool FPublishQueued = false;
  mutable bool FErrorReported = false;
  bool FInsertRowShown = false;
  // A cell was stored since the last submit or revert.
  bool FCellEdited = false;
  int FWindowRows = kDefaultWindowRows;
  std::int64_t FWindowFirst = 0;
};

}  // namespace varkelo
