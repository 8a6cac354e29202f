#include "dbf/dbf_blob_stream.h"

namespace varkelo {

void TDbfBlobStream::Cancel() {
  FDirty = false;
  FMemoBlock = -1;
}

void TDbfBlobStream::Detach() {
  FDataSet = nullptr;
  FBlobField = nullptr;
}

TBlobStreamRef TDbfBlobStream::NewReference(const std::shared_ptr<TDbfBlobStream>& stream) {
  return TBlobStreamRef(stream, [](const std::shared_ptr<TStream>& released) {
    auto& blob = static_cast<TDbfBlobStream&>(*released);
    // Two references: the dataset's and the one going now, so the caller that
    // wrote the contents is done with them.
    if (blob.FDataSet != nullptr && blob.FDirty && released.use_count() == 2)
      blob.FDataSet->DataEvent(deFieldChange, blob.FBlobField);
  });
}

}  // namespace varkelo
