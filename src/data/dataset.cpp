#include "data/dataset.h"

#include <memory>

#include "data/kinds/messages.h"

namespace varkelo {

TDataSet::TDataSet() : FFormatSettings(TFormatSettings::FromLocale()) {}

void TDataSet::Error(std::string_view message) const {
  DatabaseError(std::string(message), FName);
}

void TDataSet::CheckActive() const {
  if (!Active()) Error(kSDatasetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError(std::string(kSActiveDataset));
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

// --- Default storage hooks

TBlobStreamRef TDataSet::CreateBlobStream(TField& /*field*/, TBlobStreamMode /*mode*/) {
  return {};
}

std::optional<std::string_view> TDataSet::StoredDigits(const TField& /*field*/) {
  return std::nullopt;
}

std::string TDataSet::Translate(std::string_view text, bool /*toTable*/) {
  return std::string(text);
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

}  // namespace varkelo
