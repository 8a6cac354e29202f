// TDataSet: the base of every table the program reads (the DBF table, the
// delimited text table). The framework owns the record buffers, the state, the
// field objects, the events and the data sources; a concrete dataset supplies
// the storage through the protected hooks below.
//
// How a concrete dataset plugs in:
//  - Buffers. AllocRecordBuffer gives one zero-filled block in the dataset's own
//    layout (record image, calculated-field area, bookmark and flag); the default
//    allocates GetRecordSize() bytes. The framework keeps a few: the active
//    record (ActiveBuffer()), a scratch buffer for relative fetches (swapped in
//    only when the fetch succeeds, so a failed Next keeps the current record), the
//    record current when an insert began, and a scan buffer for grids.
//  - Cursor. InternalFirst puts the cursor before the first record, InternalLast
//    after the last. GetRecord(buffer, gmNext|gmPrior|gmCurrent, doCheck) moves
//    (or not, for gmCurrent) and fills the buffer, including its bookmark data and
//    the flag bfCurrent; it returns grOK, grBOF, grEOF or grError. Inside it call
//    GetCalcFields(buffer) after a successful read, and, when Filtered(), offer the
//    record to RecordFilter() with the record readable in the dsFilter state.
//  - Before every relative fetch, edit, post of an edit and delete the framework
//    calls InternalSetToRecord(ActiveBuffer()) so the cursor is on the record in
//    view; the buffer of a record being inserted carries bfInserted and must
//    leave the cursor where it is.
//  - Bookmarks are 4 bytes (TBookmarkData) kept in the buffer:
//    Get/SetBookmarkData, Get/SetBookmarkFlag, InternalGotoBookmark, CompareBookmarks.
//  - Open/close. InternalOpen opens the storage and fills FieldDefs(); the
//    framework then creates one field object per definition (CreateFields, which
//    InternalOpen may call itself), puts the cursor first and fetches. Any
//    failure runs InternalClose (which must cope with a half-done open) and
//    re-raises. InternalClose frees the storage; a pending edit is dropped.
//  - Values. GetFieldData(field, dest, native) reads from ActiveBuffer() (in
//    dsCalcFields from CalcBuffer(), in dsFilter from the record being filtered),
//    returns false for no value and copies the value in the layout of field.h
//    when dest is given. SetFieldData stores into ActiveBuffer(): check the state,
//    call ValidateFieldWrite(field, src), encode, then DataEvent(deFieldChange,
//    &field). Blob kinds: CreateBlobStream. Reach the current record only
//    through ActiveBuffer() (also in CreateBlobStream and GetRecNo): during a
//    grid scan it is the scanned record, and it is null when there is none.
//  - Editing. GetCanModify, InternalEdit, InternalInitRecord, InternalPost (edit
//    and insert; State() tells which), InternalCancel, InternalDelete,
//    InternalAddRecord. After a post, cancel or delete the framework re-reads the
//    record at the cursor (Resync: gmCurrent, else gmNext, else gmPrior).
//  - RecNo and RecordCount: GetRecNo, SetRecNo (use CheckBrowseMode, DoBeforeScroll,
//    Resync, DoAfterScroll around the move), GetRecordCount.
//  - A concrete dataset's destructor calls Close(): the base destructor can no
//    longer reach its InternalClose.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "base/format_settings.h"
#include "data/field.h"
#include "data/field_def.h"
#include "data/stream.h"

namespace varkelo {

enum TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
};

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TDataEvent : std::uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl,
};

enum TFilterOption : std::uint8_t { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = std::set<TFilterOption>;

enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };

// A record buffer as the hooks see it; the framework owns the memory.
using TRecordBuffer = std::uint8_t*;
using TRecordBufferStorage = std::unique_ptr<std::uint8_t[]>;

inline constexpr std::size_t kBookmarkSize = 4;
using TBookmarkData = std::array<std::uint8_t, kBookmarkSize>;
// Empty when there is no current record.
using TBookmark = std::optional<TBookmarkData>;

class TDataSource;

class TDataSet {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
  using TDataSetErrorEvent =
      std::function<void(TDataSet&, const EDatabaseError&, TDataAction& action)>;

  TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet();

  // Component name, the prefix of named errors ("<name> : Field not found : ...").
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // Regional settings the text forms of the fields follow.
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& settings) { FFormatSettings = settings; }

  // --- Opening and closing
  void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  TDataSetState State() const { return FState; }

  // --- Navigation
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves up to |distance| records; returns how many were passed.
  int MoveBy(int distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const { return !FHasRecord && FState != dsInsert; }
  std::int32_t RecordCount() { return GetRecordCount(); }
  std::int32_t RecNo() { return GetRecNo(); }
  virtual std::int32_t GetRecNo();
  virtual void SetRecNo(std::int32_t value);
  // Posts a modified record, cancels an unmodified one.
  void CheckBrowseMode();
  // Leaves edit/insert the browse way, then re-reads the record at the cursor.
  void Refresh();
  // Re-reads the record at the cursor (gmCurrent, else gmNext, else gmPrior) and
  // tells the controls.
  void Resync();

  // --- Bookmarks
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  // -1, 0, 1; the default compares the bytes, an absent one counting as greater.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // --- Modification
  bool CanModify() { return !IsDesigning() && GetCanModify(); }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Tells the bound controls to store their pending values.
  void UpdateRecord();
  bool Modified() const { return FModified; }
  // The component is never edited in a designer here.
  static constexpr bool IsDesigning() { return false; }

  // --- Fields
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  const TFieldDefs& FieldDefs() const { return FFieldDefs; }
  // Builds FieldDefs; on a closed dataset the storage is opened for the purpose.
  virtual void InitFieldDefs();
  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TField* FindField(std::string_view name) const { return FFields.FindField(name); }
  // Raises "<name> : Field not found : "x"".
  TField& FieldByName(std::string_view name) const;

  // Field value exchange; layouts in field.h. dest/src empty = presence / no value.
  virtual bool GetFieldData(const TField& field, void* dest, bool nativeFormat) = 0;
  virtual void SetFieldData(TField& field, const void* src, bool nativeFormat);
  // Contents of a blob field of the current record; the default has none.
  virtual TBlobStreamRef CreateBlobStream(TField& field, TBlobStreamMode mode);
  // The current record's stored text of a field whose digits are exact
  // (TField::Digits), as stored: blank padding included, empty when a null
  // flag says it has no value. None where the dataset gives no such text;
  // the default gives none.
  virtual std::optional<std::string_view> StoredDigits(const TField& field);
  // Code page conversion of a text value, to the table's code page when toTable;
  // the default returns the text unchanged.
  virtual std::string Translate(std::string_view text, bool toTable);

  // --- Filter
  const std::string& Filter() const { return FFilterText; }
  virtual void SetFilterText(const std::string& text);
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool filtered);
  const TFilterOptions& FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(const TFilterOptions& options);

  // --- Controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }
  // Tells the data sources (and through them the controls) what happened.
  virtual void DataEvent(TDataEvent event, TField* field = nullptr, int info = 0);

  // --- Records other than the current one, for grids: no move, no state change,
  // no events. While `read` runs, field reads come from that record.
  // False when the record is gone.
  bool ReadRecordAt(const TBookmarkData& bookmark, const std::function<void()>& read);
  // Visits the records in order, from the first or from the one after `after`;
  // `visit` returns false to stop. Fields read from the visited record.
  void ScanRecords(const TBookmark& after, const std::function<bool(const TBookmarkData&)>& visit);

  // --- Events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

  // Raises "Operation cannot be performed on an active dataset" when open (for
  // property setters).
  void CheckInactive() const;
  // Raises "<name> : Dataset is not open" when closed.
  void CheckActive() const;

 protected:
  // --- Hooks a concrete dataset implements
  virtual TRecordBufferStorage AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBufferStorage& buffer) { buffer.reset(); }
  virtual std::uint16_t GetRecordSize() = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() {}
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalGotoBookmark(const TBookmarkData& bookmark) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual std::int32_t GetRecordCount() { return -1; }
  virtual bool GetCanModify() { return true; }
  virtual void InternalEdit() {}
  virtual void InternalPost() {}
  virtual void InternalCancel() {}
  virtual void InternalDelete();
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append);
  virtual void InternalRefresh() {}
  // Calculated fields: the area size in a buffer and its clearing.
  virtual std::int32_t CalcFieldsSize() { return 0; }
  virtual void ClearCalcFields(TRecordBuffer /*buffer*/) {}

  // --- Services for concrete datasets
  // The record the current state reads and writes: the active record, or the
  // record a grid scan is reading.
  TRecordBuffer ActiveBuffer() const;
  // The buffer whose calculated fields are being computed (dsCalcFields).
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  // Computes the calculated fields of a freshly read record.
  void GetCalcFields(TRecordBuffer buffer);
  // Runs OnFilterRecord in the dsFilter state; true when accepted or unset.
  bool RecordFilter();
  // Enters a state without telling anyone; RestoreState returns to the old one.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);
  // Enters a state and tells the controls.
  void SetState(TDataSetState state);
  void SetModified(bool modified) { FModified = modified; }
  // Creates one field object per definition unless there are fields already.
  void CreateFields();
  void DestroyFields();
  // Runs field validation for a write in the edit, insert and new-value states.
  void ValidateFieldWrite(TField& field, const void* src);
  // Puts the cursor on the record in view (InternalSetToRecord of the active buffer).
  void UpdateCursorPos();

  void DoBeforeScroll() { RunEvent(BeforeScroll); }
  void DoAfterScroll() { RunEvent(AfterScroll); }

 private:
  friend class TDataSource;
  void RunEvent(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void AllocateBuffers();
  void FreeBuffers();
  void CloseSequence(bool notify);
  void BeginInsertAppend(bool append);
  bool FetchInto(TRecordBufferStorage& buffer, TGetMode mode);
  void RestoreCursorAfterScan();
  void NotifyDataSources(TDataEvent event, TField* field, int info);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  [[noreturn]] void Error(std::string_view message) const;

  std::string FName;
  TFormatSettings FFormatSettings;
  TDataSetState FState = dsInactive;
  TFieldDefs FFieldDefs;
  TFields FFields;
  TRecordBufferStorage FActive;
  TRecordBufferStorage FScratch;
  TRecordBufferStorage FInsertOrigin;
  TRecordBufferStorage FScan;
  TRecordBuffer FCalcBuffer = nullptr;
  bool FHasRecord = false;
  bool FOriginHasRecord = false;
  bool FAppending = false;
  bool FScanning = false;
  bool FEof = true;
  bool FBof = true;
  bool FModified = false;
  std::string FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  std::vector<TDataSource*> FDataSources;
};

}  // namespace varkelo
