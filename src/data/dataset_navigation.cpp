// Moving through a dataset: first, last, relative moves, re-reading the
// record at the cursor, record numbers and bookmarks.
#include <cstring>
#include <utility>

#include "data/dataset.h"

namespace varkelo {

bool TDataSet::FetchInto(TRecordBufferStorage& buffer, TGetMode mode) {
  if (GetRecord(FScratch.get(), mode, mode != gmCurrent) != grOK) return false;
  std::swap(buffer, FScratch);
  return true;
}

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

}  // namespace varkelo
