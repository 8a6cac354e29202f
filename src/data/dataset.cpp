#include "data/dataset.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "data/data_source.h"
#include "data/kinds/messages.h"

namespace varkelo {

namespace {

bool IsEditing(TDataSetState state) {
  return state == dsEdit || state == dsInsert;
}

// Runs a storage operation, offering an EDatabaseError to the handler, which may
// ask for a retry; anything else fails the operation.
template <typename TOperation>
void WithErrorHandler(TDataSet& dataSet, const TDataSet::TDataSetErrorEvent& handler,
                      TOperation&& operation) {
  for (;;) {
    try {
      operation();
      return;
    } catch (const EDatabaseError& error) {
      TDataAction action = daFail;
      if (handler) handler(dataSet, error, action);
      if (action != daRetry) throw;
    }
  }
}

}  // namespace

TDataSet::TDataSet() : FFormatSettings(TFormatSettings::FromLocale()) {}

TDataSet::~TDataSet() {
  const std::vector<TDataSource*> sources = FDataSources;
  FDataSources.clear();
  for (TDataSource* source : sources) {
    source->DetachDataSet();
    try {
      source->DataEvent(deUpdateState, nullptr, 0);
    } catch (...) {
    }
  }
}

void TDataSet::Error(std::string_view message) const {
  DatabaseError(std::string(message), FName);
}

void TDataSet::CheckActive() const {
  if (!Active()) Error(kSDatasetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError(std::string(kSActiveDataset));
}

void TDataSet::RunEvent(const TDataSetNotifyEvent& event) {
  if (event) event(*this);
}

void TDataSet::DoBeforeScroll() {
  RunEvent(BeforeScroll);
}
void TDataSet::DoAfterScroll() {
  RunEvent(AfterScroll);
}

// --- Buffers

TRecordBufferStorage TDataSet::AllocRecordBuffer() {
  return std::make_unique<std::uint8_t[]>(GetRecordSize());
}

void TDataSet::AllocateBuffers() {
  FActive = AllocRecordBuffer();
  FScratch = AllocRecordBuffer();
  FInsertOrigin = AllocRecordBuffer();
  FScan = AllocRecordBuffer();
}

void TDataSet::FreeBuffers() {
  for (TRecordBufferStorage* buffer : {&FActive, &FScratch, &FInsertOrigin, &FScan})
    if (*buffer) FreeRecordBuffer(*buffer);
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (FScanning) return FScan.get();
  if (FHasRecord || FState == dsInsert) return FActive.get();
  return nullptr;
}

bool TDataSet::FetchInto(TRecordBufferStorage& buffer, TGetMode mode) {
  if (GetRecord(FScratch.get(), mode, mode != gmCurrent) != grOK) return false;
  std::swap(buffer, FScratch);
  return true;
}

// --- Opening and closing

void TDataSet::Open() {
  if (Active()) return;
  RunEvent(BeforeOpen);
  try {
    FHasRecord = false;
    InternalOpen();
    CreateFields();
    AllocateBuffers();
    FState = dsBrowse;
    FModified = false;
    InternalFirst();
    FHasRecord = FetchInto(FActive, gmNext);
    FBof = true;
    FEof = !FHasRecord;
  } catch (...) {
    CloseSequence(false);
    throw;
  }
  DataEvent(deUpdateState);
  RunEvent(AfterOpen);
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::Close() {
  if (!Active()) return;
  RunEvent(BeforeClose);
  CloseSequence(true);
  RunEvent(AfterClose);
}

void TDataSet::CloseSequence(bool notify) {
  const bool wasOpen = FState != dsInactive;
  FState = dsInactive;
  FHasRecord = false;
  FScanning = false;
  FBof = FEof = true;
  FModified = false;
  std::exception_ptr failure;
  if (notify && wasOpen) {
    try {
      DataEvent(deUpdateState);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  try {
    InternalClose();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  DestroyFields();
  FreeBuffers();
  if (failure && notify) std::rethrow_exception(failure);
}

void TDataSet::InitFieldDefs() {
  InternalInitFieldDefs();
}

void TDataSet::CreateFields() {
  if (FFields.Count() > 0) return;
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    auto field = std::make_unique<TField>(*this, FFieldDefs[i]);
    field->FIndex = i;
    FFields.FItems.push_back(std::move(field));
  }
}

void TDataSet::DestroyFields() {
  FFields.FItems.clear();
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) Error(FormatMessage(kSFieldNotFound, {name}));
  return *field;
}

// --- Navigation

void TDataSet::UpdateCursorPos() {
  if (FHasRecord || FState == dsInsert) InternalSetToRecord(FActive.get());
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  DoBeforeScroll();
  InternalFirst();
  FHasRecord = FetchInto(FActive, gmNext);
  FBof = true;
  FEof = !FHasRecord;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  DoBeforeScroll();
  InternalLast();
  FHasRecord = FetchInto(FActive, gmPrior);
  FEof = true;
  FBof = !FHasRecord;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Next() {
  MoveBy(1);
}
void TDataSet::Prior() {
  MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  DoBeforeScroll();
  if (distance == 0 || (distance > 0 && FEof) || (distance < 0 && FBof)) return 0;
  FBof = FEof = false;
  UpdateCursorPos();
  int moved = 0;
  for (; distance > 0; --distance, ++moved) {
    if (!FetchInto(FActive, gmNext)) {
      FEof = true;
      break;
    }
  }
  for (; distance < 0; ++distance, --moved) {
    if (!FetchInto(FActive, gmPrior)) {
      FBof = true;
      break;
    }
  }
  DataEvent(deDataSetScroll, nullptr, moved);
  DoAfterScroll();
  return moved < 0 ? -moved : moved;
}

void TDataSet::Resync() {
  CheckActive();
  FHasRecord =
      FetchInto(FActive, gmCurrent) || FetchInto(FActive, gmNext) || FetchInto(FActive, gmPrior);
  FBof = FEof = !FHasRecord;
  DataEvent(deDataSetChange);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (IsEditing(FState)) {
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  RunEvent(BeforeRefresh);
  UpdateCursorPos();
  InternalRefresh();
  Resync();
  RunEvent(AfterRefresh);
}

std::int32_t TDataSet::GetRecNo() {
  return -1;
}

void TDataSet::SetRecNo(std::int32_t /*value*/) {}

// --- Bookmarks

TBookmark TDataSet::GetBookmark() {
  if (!FHasRecord || FState == dsInsert || GetBookmarkFlag(FActive.get()) != bfCurrent) return {};
  TBookmarkData data{};
  GetBookmarkData(FActive.get(), data);
  return data;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (!bookmark) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(*bookmark);
  Resync();
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  const int c = std::memcmp(a->data(), b->data(), kBookmarkSize);
  return (c > 0) - (c < 0);
}

// --- Modification

void TDataSet::UpdateRecord() {
  if (!IsEditing(FState)) Error(kSNotEditing);
  DataEvent(deUpdateRecord);
}

void TDataSet::Edit() {
  CheckActive();
  if (IsEditing(FState)) return;
  if (!CanModify()) Error(kSDatasetReadOnly);
  if (IsEmpty()) {
    Append();
    return;
  }
  RunEvent(BeforeEdit);
  UpdateCursorPos();
  WithErrorHandler(*this, OnEditError, [this] { InternalEdit(); });
  SetState(dsEdit);
  DataEvent(deRecordChange);
  RunEvent(AfterEdit);
}

void TDataSet::Insert() {
  BeginInsertAppend(false);
}
void TDataSet::Append() {
  BeginInsertAppend(true);
}

void TDataSet::BeginInsertAppend(bool append) {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) Error(kSDatasetReadOnly);
  RunEvent(BeforeInsert);
  DoBeforeScroll();
  if (append)
    InternalLast();
  else
    UpdateCursorPos();
  // The record in view waits in FInsertOrigin until the insert ends.
  std::swap(FActive, FInsertOrigin);
  FOriginHasRecord = FHasRecord;
  try {
    InternalInitRecord(FActive.get());
    ClearCalcFields(FActive.get());
    SetBookmarkFlag(FActive.get(), bfInserted);
  } catch (...) {
    std::swap(FActive, FInsertOrigin);
    throw;
  }
  FAppending = append;
  FHasRecord = false;
  FBof = FEof = false;
  SetState(dsInsert);
  RunEvent(OnNewRecord);
  FModified = false;
  DataEvent(deDataSetChange);
  RunEvent(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  RunEvent(BeforePost);
  if (FState == dsEdit) UpdateCursorPos();
  WithErrorHandler(*this, OnPostError, [this] { InternalPost(); });
  SetState(dsBrowse);
  FModified = false;
  Resync();
  RunEvent(AfterPost);
}

void TDataSet::Cancel() {
  CheckActive();
  if (!IsEditing(FState)) return;
  DataEvent(deCheckBrowseMode);
  RunEvent(BeforeCancel);
  const bool inserting = FState == dsInsert;
  if (!inserting) UpdateCursorPos();
  InternalCancel();
  if (inserting) {
    std::swap(FActive, FInsertOrigin);
    FHasRecord = FOriginHasRecord;
    if (FHasRecord)
      InternalSetToRecord(FActive.get());
    else
      InternalFirst();
  }
  SetState(dsBrowse);
  FModified = false;
  Resync();
  RunEvent(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (!CanModify()) Error(kSDatasetReadOnly);
  if (IsEmpty()) Error(kSDataSetEmpty);
  CheckBrowseMode();
  if (IsEmpty()) Error(kSDataSetEmpty);
  RunEvent(BeforeDelete);
  DoBeforeScroll();
  UpdateCursorPos();
  WithErrorHandler(*this, OnDeleteError, [this] { InternalDelete(); });
  SetState(dsBrowse);
  FModified = false;
  Resync();
  RunEvent(AfterDelete);
  DoAfterScroll();
}

void TDataSet::InternalDelete() {
  Error(kSDatasetReadOnly);
}

void TDataSet::InternalAddRecord(TRecordBuffer /*buffer*/, bool /*append*/) {
  Error(kSDatasetReadOnly);
}

void TDataSet::SetFieldData(TField& /*field*/, const void* /*src*/, bool /*nativeFormat*/) {
  Error(kSDatasetReadOnly);
}

TBlobStreamRef TDataSet::CreateBlobStream(TField& /*field*/, TBlobStreamMode /*mode*/) {
  return {};
}

std::optional<std::string_view> TDataSet::StoredDigits(const TField& /*field*/) {
  return std::nullopt;
}

std::string TDataSet::Translate(std::string_view text, bool /*toTable*/) {
  return std::string(text);
}

void TDataSet::ValidateFieldWrite(TField& field, const void* src) {
  if (FState == dsEdit || FState == dsInsert || FState == dsNewValue) field.Validate(src);
}

// --- States

void TDataSet::SetState(TDataSetState state) {
  if (FState == state) return;
  FState = state;
  FModified = false;
  DataEvent(deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState old = FState;
  FState = state;
  return old;
}

void TDataSet::RestoreState(TDataSetState state) {
  FState = state;
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (!OnCalcFields && CalcFieldsSize() == 0) return;
  struct TRestore {
    TDataSet& DataSet;
    TDataSetState State;
    ~TRestore() {
      DataSet.RestoreState(State);
      DataSet.FCalcBuffer = nullptr;
    }
  } restore{*this, SetTempState(dsCalcFields)};
  FCalcBuffer = buffer;
  ClearCalcFields(buffer);
  RunEvent(OnCalcFields);
}

bool TDataSet::RecordFilter() {
  if (!OnFilterRecord) return true;
  struct TRestore {
    TDataSet& DataSet;
    TDataSetState State;
    ~TRestore() { DataSet.RestoreState(State); }
  } restore{*this, SetTempState(dsFilter)};
  bool accept = true;
  OnFilterRecord(*this, accept);
  return accept;
}

// --- Filter

void TDataSet::SetFilterText(const std::string& text) {
  if (text == FFilterText) return;
  FFilterText = text;
  if (Active() && FFiltered) Refresh();
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == FFiltered) return;
  FFiltered = filtered;
  if (Active()) Refresh();
}

void TDataSet::SetFilterOptions(const TFilterOptions& options) {
  if (options == FFilterOptions) return;
  FFilterOptions = options;
  if (Active() && FFiltered) Refresh();
}

// --- Controls

void TDataSet::DisableControls() {
  if (FDisableCount++ == 0) FDisableState = FState;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0 || --FDisableCount > 0) return;
  if (FState != FDisableState) NotifyDataSources(deUpdateState, nullptr, 0);
  if (FState != dsInactive) NotifyDataSources(deDataSetChange, nullptr, 0);
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int info) {
  if (event == deFieldChange) {
    if (FState == dsCalcFields || FState == dsFilter || FState == dsNewValue) return;
    FModified = true;
    if (field && field->OnChange) field->OnChange(*field);
  }
  if (FDisableCount == 0) {
    NotifyDataSources(event, field, info);
  } else if (event == deUpdateState && FState == dsInactive && FDisableState != dsInactive) {
    // Controls must let go of a closed dataset even while switched off.
    FDisableState = dsInactive;
    NotifyDataSources(event, field, info);
  }
}

void TDataSet::NotifyDataSources(TDataEvent event, TField* field, int info) {
  if (FDataSources.empty()) return;
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(event, field, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  std::erase(FDataSources, source);
}

// --- Reading other records for grids

void TDataSet::RestoreCursorAfterScan() {
  FScanning = false;
  if (FState == dsInsert) {
    if (FAppending)
      InternalLast();
    else if (FOriginHasRecord)
      InternalSetToRecord(FInsertOrigin.get());
    else
      InternalFirst();
  } else if (FHasRecord) {
    InternalSetToRecord(FActive.get());
  } else {
    InternalFirst();
  }
}

namespace {

// Runs a clean-up at scope end; a failing clean-up must not end the program.
template <typename TFunction>
struct TScopeExit {
  TFunction Function;
  ~TScopeExit() {
    try {
      Function();
    } catch (...) {
    }
  }
};

template <typename TFunction>
TScopeExit(TFunction) -> TScopeExit<TFunction>;

}  // namespace

bool TDataSet::ReadRecordAt(const TBookmarkData& bookmark, const std::function<void()>& read) {
  CheckActive();
  if (FScanning) return false;
  TScopeExit restore{[this] { RestoreCursorAfterScan(); }};
  try {
    InternalGotoBookmark(bookmark);
  } catch (const EDatabaseError&) {
    return false;
  }
  if (GetRecord(FScan.get(), gmCurrent, false) != grOK) return false;
  FScanning = true;
  read();
  return true;
}

void TDataSet::ScanRecords(const TBookmark& after,
                           const std::function<bool(const TBookmarkData&)>& visit) {
  CheckActive();
  if (FScanning) return;
  TScopeExit restore{[this] { RestoreCursorAfterScan(); }};
  if (after) {
    try {
      InternalGotoBookmark(*after);
    } catch (const EDatabaseError&) {
      return;
    }
  } else {
    InternalFirst();
  }
  while (GetRecord(FScan.get(), gmNext, true) == grOK) {
    TBookmarkData data{};
    GetBookmarkData(FScan.get(), data);
    FScanning = true;
    const bool goOn = visit(data);
    FScanning = false;
    if (!goOn) break;
  }
}

}  // namespace varkelo
