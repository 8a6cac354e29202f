// Changing a TDbfTable: whether it may be changed, record locks from edit to
// post or cancel, memo contents written at post, deletion and appending.
#include <algorithm>

#include "dbf/dbf_record_buffer.h"
#include "dbf/dbf_table.h"

namespace varkelo {

bool TDbfTable::GetCanModify() {
  // An index whose keys edits would not keep current leaves the table as it is.
  return !FReadOnly && FTranslationMode != tmNoneAvailable && FDbfFile &&
         FDbfFile->StaleIndex().empty();
}

void TDbfTable::CancelBlobStreams() {
  for (const std::shared_ptr<TDbfBlobStream>& stream : FBlobStreams)
    if (stream) stream->Cancel();
}

std::int64_t TDbfTable::StoredMemoLength(std::int32_t block) const {
  TMemoFile* memo = FDbfFile ? FDbfFile->MemoFile() : nullptr;
  if (memo == nullptr || block <= 0) return 0;
  std::string contents;
  memo->ReadMemo(block, contents);
  return static_cast<std::int64_t>(contents.size());
}

void TDbfTable::CommitBlobStreams() {
  TMemoFile* memo = FDbfFile->MemoFile();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  for (std::size_t i = 0; i < FBlobStreams.size(); ++i) {
    TDbfBlobStream* stream = FBlobStreams[i].get();
    if (stream == nullptr || !stream->Dirty() || memo == nullptr) continue;
    stream->SetSize(stream->Position());
    std::string contents = stream->Data();
    if (TField* field = stream->BlobField(); field != nullptr && field->Transliterate())
      contents = Translate(contents, true);
    const std::int32_t block =
        memo->WriteMemo(std::max(stream->MemoBlock(), 0), stream->ReadSize(), contents);
    FDbfFile->SetFieldData(FNativeIndex[i], ftInteger, block > 0 ? &block : nullptr, image, false);
    stream->SetMemoBlock(block);
    stream->SetReadSize(static_cast<std::int64_t>(contents.size()));
    stream->SetDirty(false);
  }
}

void TDbfTable::InternalEdit() {
  const std::int32_t recNo = FCursor->GetPhysicalRecNo();
  CancelBlobStreams();
  FDbfFile->LockRecord(recNo, WritableImage(ActiveBuffer()));
  FEditingRecNo = recNo;
}

void TDbfTable::InternalPost() {
  if (FBlockCache) FBlockCache->Clear();
  CommitBlobStreams();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  if (State() == dsEdit) {
    // A failed write raises here: the record stays locked and in edit state.
    FDbfFile->UnlockRecord(FEditingRecNo, image);
    FEditingRecNo = -1;
  } else {
    FCursor->SetPhysicalRecNo(FDbfFile->Insert(image));
  }
}

void TDbfTable::InternalCancel() {
  CancelBlobStreams();
  if (FEditingRecNo < 0) return;
  FDbfFile->UnlockPage(FEditingRecNo);
  FEditingRecNo = -1;
}

void TDbfTable::InternalDelete() {
  if (FBlockCache) FBlockCache->Clear();
  InternalEdit();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  const std::uint8_t flag = image[0];
  image[0] = kDeletedFlag;
  try {
    FDbfFile->UnlockRecord(FEditingRecNo, image);
  } catch (...) {
    // The dataset stays in browse state: nothing may stay locked or flagged.
    image[0] = flag;
    InternalCancel();
    throw;
  }
  FEditingRecNo = -1;
}

void TDbfTable::InternalAddRecord(TRecordBuffer buffer, bool /*append*/) {
  if (FBlockCache) FBlockCache->Clear();
  const std::int32_t recNo = FDbfFile->Insert(WritableImage(buffer));
  if (recNo > 0) FCursor->SetPhysicalRecNo(recNo);
}

}  // namespace varkelo
