// Opening and closing a dataset: the storage, its field objects and buffers,
// and a close that runs to the end even when a step of it fails.
#include <exception>
#include <memory>

#include "data/dataset.h"
#include "data/kinds/messages.h"

namespace varkelo {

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

}  // namespace varkelo
