// A dataset's filter buffer set to the record under test for the length of
// one filter call, and cleared when the call is done, also by an exception.
#pragma once

#include "data/dataset.h"

namespace varkelo {

class TFilterScope {
 public:
  TFilterScope(TRecordBuffer& slot, TRecordBuffer buffer) : FSlot(slot) { FSlot = buffer; }
  ~TFilterScope() { FSlot = nullptr; }
  TFilterScope(const TFilterScope&) = delete;
  TFilterScope& operator=(const TFilterScope&) = delete;

 private:
  TRecordBuffer& FSlot;
};

}  // namespace varkelo
