// The memo stream of one memo field of a table dataset: an in-memory copy of a
// memo's contents with the block it came from, its mode and whether it holds
// changes not yet stored. Reference-counted: the dataset keeps one reference
// per field until it closes, and every CreateBlobStream hands out one more.
#pragma once

#include <cstdint>
#include <memory>

#include "data/dataset.h"
#include "data/stream.h"

namespace varkelo {

class TDbfBlobStream : public TMemoryStream {
 public:
  TDbfBlobStream(TDataSet& dataSet, TField& field) : FDataSet(&dataSet), FBlobField(&field) {}

  TField* BlobField() const { return FBlobField; }
  TBlobStreamMode Mode() const { return FMode; }
  void SetMode(TBlobStreamMode mode) { FMode = mode; }
  bool Dirty() const { return FDirty; }
  void SetDirty(bool dirty) { FDirty = dirty; }
  // The memo block the contents came from: 0 when none, -1 after a cancel
  // (the next request reads the memo again).
  std::int32_t MemoBlock() const { return FMemoBlock; }
  void SetMemoBlock(std::int32_t block) { FMemoBlock = block; }
  // Length of the contents as last loaded from the memo file.
  std::int64_t ReadSize() const { return FReadSize; }
  void SetReadSize(std::int64_t size) { FReadSize = size; }

  // Drops pending changes; the contents are read again at the next request.
  void Cancel();
  // The dataset lets go: a later release no longer reports to it.
  void Detach();

  // One more reference for a caller. Releasing the last but one reference of
  // a dirty stream tells the dataset that the field changed.
  static TBlobStreamRef NewReference(const std::shared_ptr<TDbfBlobStream>& stream);

 private:
  TDataSet* FDataSet;
  TField* FBlobField;
  TBlobStreamMode FMode = bmRead;
  bool FDirty = false;
  std::int32_t FMemoBlock = 0;
  std::int64_t FReadSize = 0;
};

}  // namespace varkelo
