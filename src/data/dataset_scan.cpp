// Reading records other than the current one for grids, with the cursor put
// back where it was afterwards.
#include "data/dataset.h"

namespace varkelo {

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
