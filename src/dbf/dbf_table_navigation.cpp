// Moving through a TDbfTable: record buffers, fetching in the cursor's
// order (deleted and filtered records skipped), record numbers and bookmarks.
#include <cstring>

#include "dbf/dbf_record_buffer.h"
#include "dbf/dbf_table.h"

namespace varkelo {

namespace {

// The largest int32 value. InternalGotoBookmark treats it as "go to the last record" rather than
// as a physical record number.
constexpr std::int32_t kLastBookmark = 2147483647;

}  // namespace

// --- Record buffers

TRecordBufferStorage TDbfTable::AllocRecordBuffer() {
  // Buffer layout: a header up to kRecordImageAt (physical record number, bookmark flag,
  // sequential record number), then FRecordSize bytes of record image, then the calculated fields,
  // then one more byte.
  const std::size_t size = kRecordImageAt + static_cast<std::size_t>(FRecordSize) +
                           static_cast<std::size_t>(CalcFieldsSize()) + 1;
  return std::make_unique<std::uint8_t[]>(size);
}

std::uint16_t TDbfTable::GetRecordSize() {
  return static_cast<std::uint16_t>(FRecordSize);
}

// Points at the same bytes as WritableImage, the image that follows the header, so readers never
// see the header.
std::span<const std::uint8_t> TDbfTable::RecordImage(TRecordBuffer buffer) const {
  return {buffer + kRecordImageAt, static_cast<std::size_t>(FRecordSize)};
}

void TDbfTable::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + kRecordImageAt + FRecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

std::span<std::uint8_t> TDbfTable::WritableImage(TRecordBuffer buffer) const {
  return {buffer + kRecordImageAt, static_cast<std::size_t>(FRecordSize)};
}

// A fresh buffer belongs to no record, so both numbers are 0. Without an open file the image is
// filled with spaces.
void TDbfTable::InternalInitRecord(TRecordBuffer buffer) {
  StoreInt32(buffer + kPhysicalRecNoAt, 0);
  buffer[kBookmarkFlagAt] = bfCurrent;
  StoreInt32(buffer + kSequentialRecNoAt, 0);
  if (FDbfFile)
    FDbfFile->InitRecord(WritableImage(buffer));
  else
    std::memset(buffer + kRecordImageAt, ' ', static_cast<std::size_t>(FRecordSize));
}

// --- Fetching

bool TDbfTable::ReadCurrentRecord(TRecordBuffer buffer) {
  // Physical number 0 means the cursor stands on no record.
  const std::int32_t recNo = FCursor->GetPhysicalRecNo();
  if (recNo == 0 || !FDbfFile->IsRecordPresent(recNo)) return false;
  // A record cut short by another program is not there: its tail would be
  // whatever the buffer held before.
  return FBlockCache ? FBlockCache->ReadWholeRecord(recNo, buffer + kRecordImageAt)
                     : FDbfFile->ReadWholeRecord(recNo, buffer + kRecordImageAt);
}

// For gmNext and gmPrior the loop moves the cursor and keeps going past deleted or filtered
// records. Example: with record 5 deleted and 6 live, the first pass rejects 5 and the second
// accepts 6. A gmCurrent miss or a failed read ends the loop with grError instead.
TGetResult TDbfTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool /*doCheck*/) {
  if (!FCursor) return grEOF;
  TGetResult result = grOK;
  bool acceptable = false;
  do {
    result = grOK;
    if (mode == gmNext && !FCursor->Next()) {
      result = grEOF;
    } else if (mode == gmPrior && !FCursor->Prev()) {
      result = grBOF;
    } else if (!ReadCurrentRecord(buffer)) {
      acceptable = false;
      result = grError;
    } else {
      // The first byte of the image is the deletion mark.
      acceptable = FShowDeleted || buffer[kRecordImageAt] != kDeletedFlag;
      if (acceptable) {
        // The header is filled before calc fields and the filter run, so GetRecNo and bookmarks
        // give this record's numbers while they run.
        StoreInt32(buffer + kPhysicalRecNoAt, FCursor->GetPhysicalRecNo());
        buffer[kBookmarkFlagAt] = bfCurrent;
        StoreInt32(buffer + kSequentialRecNoAt, FCursor->GetSequentialRecNo());
        GetCalcFields(buffer);
        if (Filtered()) acceptable = AcceptedByFilter(buffer);
      }
      if (mode == gmCurrent && !acceptable) result = grError;
    }
  } while (result == grOK && !acceptable);
  // Marks the buffer as holding no record.
  if (result != grOK) StoreInt32(buffer + kPhysicalRecNoAt, -1);
  return result;
}

void TDbfTable::InternalFirst() {
  if (FCursor) FCursor->First();
}

void TDbfTable::InternalLast() {
  if (FCursor) FCursor->Last();
}

void TDbfTable::InternalSetToRecord(TRecordBuffer buffer) {
  // An inserted record has no place in the cursor's order yet.
  if (!FCursor || buffer[kBookmarkFlagAt] == bfInserted) return;
  FCursor->SetSequentialRecNo(LoadInt32(buffer + kSequentialRecNoAt));
}

std::int32_t TDbfTable::GetRecordCount() {
  return FCursor ? FCursor->GetSequentialRecordCount() : 0;
}

// During calc-field or filter evaluation the fields must read the buffer being worked on, not the
// row on screen.
TRecordBuffer TDbfTable::GetCurrentBuffer() const {
  switch (State()) {
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return FFilterBuffer;
    default:
      return ActiveBuffer();
  }
}

std::span<const std::uint8_t> TDbfTable::CurrentRecordImage() const {
  // Gives an empty span without a file or buffer, so IsDeleted then answers false.
  const TRecordBuffer buffer = FDbfFile ? GetCurrentBuffer() : nullptr;
  return buffer != nullptr ? RecordImage(buffer) : std::span<const std::uint8_t>();
}

bool TDbfTable::IsDeleted() const {
  const std::span<const std::uint8_t> image = CurrentRecordImage();
  return !image.empty() && image[0] == kDeletedFlag;
}

std::int32_t TDbfTable::GetRecNo() {
  const TRecordBuffer buffer = FCursor ? GetCurrentBuffer() : nullptr;
  return buffer != nullptr ? LoadInt32(buffer + kSequentialRecNoAt) : 0;
}

// Setting the number already current returns before any scroll events fire.
void TDbfTable::SetRecNo(std::int32_t value) {
  CheckBrowseMode();
  if (value == GetRecNo()) return;
  DoBeforeScroll();
  FCursor->SetSequentialRecNo(value);
  Resync();
  DoAfterScroll();
}

// --- Bookmarks

void TDbfTable::GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) {
  // A bookmark is kBookmarkSize header bytes starting at the physical record number; its first
  // four bytes are read back as that number.
  std::memcpy(data.data(), buffer + kPhysicalRecNoAt, kBookmarkSize);
}

void TDbfTable::SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) {
  std::memcpy(buffer + kPhysicalRecNoAt, data.data(), kBookmarkSize);
}

TBookmarkFlag TDbfTable::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[kBookmarkFlagAt]);
}

void TDbfTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[kBookmarkFlagAt] = flag;
}

void TDbfTable::InternalGotoBookmark(const TBookmarkData& bookmark) {
  if (!FCursor) return;
  const std::int32_t recNo = LoadInt32(bookmark.data());
  // 0 goes to the first record and kLastBookmark to the last. Otherwise the cursor is repositioned
  // only if it is elsewhere.
  if (recNo == 0) {
    FCursor->First();
  } else if (recNo == kLastBookmark) {
    FCursor->Last();
  } else if (FCursor->GetPhysicalRecNo() != recNo) {
    FCursor->SetPhysicalRecNo(recNo);
  }
}

TBookmarkData TDbfTable::BookmarkOfRecord(std::int32_t physicalRecNo) {
  TBookmarkData data{};
  StoreInt32(data.data(), physicalRecNo);
  return data;
}

std::int32_t TDbfTable::RecordOfBookmark(const TBookmarkData& bookmark) {
  return LoadInt32(bookmark.data());
}

int TDbfTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // A null bookmark sorts after any real one, and two nulls are equal. Real ones compare by
  // physical number: 7 against 3 gives (1) - (0) = 1.
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  const std::int32_t first = LoadInt32(a->data());
  const std::int32_t second = LoadInt32(b->data());
  return (first > second) - (first < second);
}

}  // namespace varkelo
