#include "dbf/dbf_cursor.h"

#include <limits>

namespace varkelo {

namespace {

constexpr std::int32_t kMaxRecNo = std::numeric_limits<std::int32_t>::max();

// The position behind the last record (the last one when the count is at the limit).
std::int32_t AfterLast(std::int32_t count) {
  return count < kMaxRecNo ? count + 1 : count;
}

}  // namespace

bool TDbfCursor::Next() {
  if (FPhysicalRecNo < kMaxRecNo && File().IsRecordPresent(FPhysicalRecNo)) {
    ++FPhysicalRecNo;
    return File().IsRecordPresent(FPhysicalRecNo);
  }
  // Off the records (a cut file, or a position set from outside): park behind the last.
  FPhysicalRecNo = AfterLast(File().RecordCount());
  return false;
}

bool TDbfCursor::Prev() {
  FPhysicalRecNo = FPhysicalRecNo > 0 ? FPhysicalRecNo - 1 : 0;
  return FPhysicalRecNo > 0;
}

void TDbfCursor::Last() {
  const std::int32_t count = File().RecordCount();
  FPhysicalRecNo = count > 0 ? AfterLast(count) : 0;
}

}  // namespace varkelo
