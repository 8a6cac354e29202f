// Changing a dataset's records: edit, insert and append, post, cancel and
// delete, with the error handlers that may ask for a retry.
#include <utility>

#include "data/dataset.h"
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

void TDataSet::ValidateFieldWrite(TField& field, const void* src) {
  if (FState == dsEdit || FState == dsInsert || FState == dsNewValue) field.Validate(src);
}

}  // namespace varkelo
