/*
 * An in-memory TDataSet for tests. Rows holds the table. Each record buffer carries only a 9-byte
 * header: a buffer id, a row id that serves as the bookmark, and a flag. The buffer's field values
 * live in FBufferValues, keyed by that buffer id. GetRecord walks Cursor through Rows and copies a
 * row into the buffer's values. GetFieldData and SetFieldData read and write those values, and
 * InternalPost writes the active buffer back into Rows. Every Internal* hook and, after LogEvents,
 * every event appends its name to Log. The Fail* flags make the matching hook throw.
 */
#include "memory_dataset.h"

#include <algorithm>
#include <memory>

namespace varkelo::testing {

TMemoryDataSet::TMemoryDataSet(std::vector<TColumn> columns,
                               const std::vector<std::vector<TValue>>& rows)
    : Columns(std::move(columns)) {
  SetName("mem");
  SetFormatSettings(TFormatSettings::Iso());
  // Row ids start at 1 and only grow, so a row keeps its id as a bookmark while inserts and
  // deletes shift positions.
  for (const auto& values : rows) Rows.push_back({FNextRowId++, values});
}

TMemoryDataSet::~TMemoryDataSet() {
  // Close can throw, for example when FailClose is set, and a destructor must not let an exception
  // escape, so it is swallowed here.
  try {
    Close();
  } catch (...) {
  }
}

void TMemoryDataSet::LogEvents() {
  // Clearing first makes Log hold only what happens after this call; each handler captures a
  // string literal, so the name outlives it.
  Log.clear();
  const auto log = [this](const char* name) {
    return [this, name](TDataSet&) { Log.push_back(name); };
  };
  BeforeOpen = log("BeforeOpen");
  AfterOpen = log("AfterOpen");
  BeforeClose = log("BeforeClose");
  AfterClose = log("AfterClose");
  BeforeInsert = log("BeforeInsert");
  AfterInsert = log("AfterInsert");
  BeforeEdit = log("BeforeEdit");
  AfterEdit = log("AfterEdit");
  BeforePost = log("BeforePost");
  AfterPost = log("AfterPost");
  BeforeCancel = log("BeforeCancel");
  AfterCancel = log("AfterCancel");
  BeforeDelete = log("BeforeDelete");
  AfterDelete = log("AfterDelete");
  BeforeScroll = log("BeforeScroll");
  AfterScroll = log("AfterScroll");
  OnNewRecord = log("OnNewRecord");
}

std::vector<std::string> TMemoryDataSet::ColumnText(int column) const {
  std::vector<std::string> out;
  // The column index is 0-based and unchecked; a null value shows as "<null>".
  for (const TRow& row : Rows)
    out.push_back(row.Values[static_cast<std::size_t>(column)].value_or("<null>"));
  return out;
}

TRecordBufferStorage TMemoryDataSet::AllocRecordBuffer() {
  TRecordBufferStorage buffer = TDataSet::AllocRecordBuffer();
  // FNextBufferId only grows, so each buffer gets an id no other buffer has held, and its value
  // vector starts with one nullopt per column.
  const std::int32_t id = FNextBufferId++;
  std::memcpy(buffer.get(), &id, sizeof id);
  FBufferValues[id].assign(Columns.size(), std::nullopt);
  return buffer;
}

std::vector<TValue>& TMemoryDataSet::Values(TRecordBuffer buffer) {
  std::int32_t id = 0;
  std::memcpy(&id, buffer, sizeof id);
  // The buffer id sits in bytes 0..3; at() throws std::out_of_range for a buffer that
  // AllocRecordBuffer did not hand out.
  return FBufferValues.at(id);
}

std::int32_t TMemoryDataSet::BookmarkOf(TRecordBuffer buffer) {
  std::int32_t id = 0;
  // The row id sits in bytes 4..7; InternalInitRecord sets it to 0, which matches no row because
  // row ids start at 1.
  std::memcpy(&id, buffer + 4, sizeof id);
  return id;
}

int TMemoryDataSet::IndexOfId(std::int32_t id) const {
  // Linear search by id; the result is -1 when no row has the id.
  for (std::size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Id == id) return static_cast<int>(i);
  return -1;
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool /*doCheck*/) {
  // Cursor runs from -1 (before the first row) to count (after the last). With 3 rows and Cursor
  // 2, gmNext sets Cursor to 3 and returns grEOF. With no rows, gmNext returns grEOF at once.
  const int count = static_cast<int>(Rows.size());
  for (;;) {
    if (mode == gmNext) {
      if (Cursor >= count - 1) {
        Cursor = count;
        return grEOF;
      }
      ++Cursor;
    } else if (mode == gmPrior) {
      if (Cursor <= 0) {
        Cursor = -1;
        return grBOF;
      }
      --Cursor;
    } else if (Cursor < 0 || Cursor >= count) {
      return grError;
    }
    const TRow& row = Rows[static_cast<std::size_t>(Cursor)];
    // The values are copied before filtering so that the filter's field reads find this row.
    Values(buffer) = row.Values;
    std::memcpy(buffer + 4, &row.Id, sizeof row.Id);
    buffer[8] = bfCurrent;
    GetCalcFields(buffer);
    bool accept = true;
    if (Filtered()) {
      // SourceBuffer returns FFilterBuffer while the state is dsFilter, so field reads inside
      // RecordFilter see this candidate; the pointer is cleared straight after.
      FFilterBuffer = buffer;
      accept = RecordFilter();
      FFilterBuffer = nullptr;
    }
    if (accept) return grOK;
    // gmCurrent never moves the cursor, so a rejected current record is an error rather than an
    // endless loop; gmNext and gmPrior keep stepping until a row passes.
    if (mode == gmCurrent) return grError;
  }
}

TRecordBuffer TMemoryDataSet::SourceBuffer() const {
  // The buffer read depends on the state: the filter candidate, the calc buffer, or the active
  // record.
  if (State() == dsFilter) return FFilterBuffer;
  if (State() == dsCalcFields) return CalcBuffer();
  return ActiveBuffer();
}

bool TMemoryDataSet::GetFieldData(const TField& field, void* dest, bool /*nativeFormat*/) {
  const TRecordBuffer buffer = SourceBuffer();
  if (!buffer) return false;
  // FieldNo is 1-based, so field 1 reads value index 0; a null value returns false and writes
  // nothing to dest.
  const TValue& value = Values(buffer).at(static_cast<std::size_t>(field.FieldNo() - 1));
  if (!value) return false;
  if (dest) {
    if (IsStringKind(field.DataType())) {
      // Strings are cut to Size and zero-terminated, so dest needs Size+1 bytes; for example,
      // "Anna" with Size 8 copies 4 bytes and then a '\0'.
      const std::size_t n = std::min(value->size(), static_cast<std::size_t>(field.Size()));
      std::memcpy(dest, value->data(), n);
      static_cast<char*>(dest)[n] = '\0';
    } else {
      std::memcpy(dest, value->data(),
                  std::min(value->size(), static_cast<std::size_t>(field.DataSize())));
    }
  }
  return true;
}

void TMemoryDataSet::SetFieldData(TField& field, const void* src, bool /*nativeFormat*/) {
  // Writes need Edit or Insert state; the checks run before the value changes, so a failed write
  // leaves the buffer as it was.
  if (State() != dsEdit && State() != dsInsert)
    DatabaseError(FormatMessage(kSNotInEditState, {Name()}), Name());
  field.CheckReadOnly();
  ValidateFieldWrite(field, src);
  TValue& value = Values(ActiveBuffer()).at(static_cast<std::size_t>(field.FieldNo() - 1));
  // A null src makes the value null; strnlen stops at Size, so a source without a terminator
  // within Size keeps exactly Size bytes; other kinds store exactly DataSize bytes.
  if (!src)
    value.reset();
  else if (IsStringKind(field.DataType()))
    value = std::string(
        static_cast<const char*>(src),
        ::strnlen(static_cast<const char*>(src), static_cast<std::size_t>(field.Size())));
  else
    value = std::string(static_cast<const char*>(src), static_cast<std::size_t>(field.DataSize()));
  DataEvent(deFieldChange, &field);
}

TBlobStreamRef TMemoryDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  // Reading works in any state, but any mode that writes needs Edit or Insert.
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseError(std::string(kSNotEditing), Name());
  const TRecordBuffer buffer = SourceBuffer();
  if (!buffer) return {};
  auto stream = std::make_shared<TMemoryStream>();
  const TValue& value = Values(buffer).at(static_cast<std::size_t>(field.FieldNo() - 1));
  // bmWrite starts from an empty stream; the other modes start from the stored bytes.
  if (value && mode != bmWrite) stream->Data() = *value;
  if (mode == bmRead) return TBlobStreamRef(stream);
  // The callback stores the stream's whole content in the active buffer and raises deFieldChange;
  // it captures field by reference.
  return TBlobStreamRef(stream, [this, &field](const std::shared_ptr<TStream>& s) {
    Values(ActiveBuffer()).at(static_cast<std::size_t>(field.FieldNo() - 1)) = s->ReadAll();
    DataEvent(deFieldChange, &field);
  });
}

void TMemoryDataSet::InternalOpen() {
  Log.push_back("InternalOpen");
  // It throws before anything else changes, so FOpen stays false and IsCursorOpen reports closed.
  if (FailOpen) throw EDatabaseError("cannot open");
  FieldDefs().Clear();
  for (const TColumn& column : Columns) FieldDefs().Add(column.Name, column.Type, column.Size);
  FOpen = true;
}

void TMemoryDataSet::InternalClose() {
  Log.push_back("InternalClose");
  FOpen = false;
  Cursor = -1;
  // The dataset is marked closed before the failure is thrown, so a failed close still leaves the
  // cursor closed.
  if (FailClose) throw EDatabaseError("cannot write");
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  Log.push_back("SetToRecord");
  // An inserted buffer has no row yet, and an unknown id leaves Cursor where it was.
  if (buffer[8] == bfInserted) return;
  const int index = IndexOfId(BookmarkOf(buffer));
  if (index >= 0) Cursor = index;
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmarkData& bookmark) {
  std::int32_t id = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  const int index = IndexOfId(id);
  // The first 4 bookmark bytes are the row id; a deleted row's bookmark no longer resolves.
  if (index < 0) throw EDatabaseError(std::string(kSBookmarkNotFound));
  Cursor = index;
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) {
  std::memcpy(data.data(), buffer + 4, data.size());
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) {
  std::memcpy(buffer + 4, data.data(), data.size());
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[8]);
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[8] = flag;
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  Log.push_back("InitRecord");
  Values(buffer).assign(Columns.size(), std::nullopt);
  // Zeroing the bookmark gives the new record row id 0, which no row has.
  std::memset(buffer + 4, 0, 4);
}

void TMemoryDataSet::InternalEdit() {
  Log.push_back("InternalEdit");
  if (FailEditOnce) {
    // Resetting the flag before throwing makes only the first attempt fail, so a retry succeeds.
    FailEditOnce = false;
    throw EDatabaseError("Record locked.");
  }
}

void TMemoryDataSet::InternalPost() {
  Log.push_back("InternalPost");
  if (FailPostOnce) {
    FailPostOnce = false;
    throw EDatabaseError("Key violation.");
  }
  const std::vector<TValue>& values = Values(ActiveBuffer());
  // An edit overwrites the row at Cursor and keeps its id.
  if (State() == dsEdit) {
    Rows.at(static_cast<std::size_t>(Cursor)).Values = values;
    return;
  }
  const int count = static_cast<int>(Rows.size());
  // An insert goes before the current row, or at the end when Cursor is -1 or count. For example,
  // with 3 rows and Cursor 1 the new row lands at index 1 and the old row 1 moves to index 2.
  const int at = Cursor >= 0 && Cursor <= count ? Cursor : count;
  Rows.insert(Rows.begin() + at, TRow{FNextRowId++, values});
  Cursor = at;
}

void TMemoryDataSet::InternalDelete() {
  Log.push_back("InternalDelete");
  // Cursor must point at a row; after deleting the last row it moves to the new last row, or to -1
  // when the table becomes empty.
  Rows.erase(Rows.begin() + Cursor);
  if (Cursor >= static_cast<int>(Rows.size())) Cursor = static_cast<int>(Rows.size()) - 1;
}

std::int32_t TMemoryDataSet::GetRecNo() {
  const TRecordBuffer buffer = ActiveBuffer();
  // Inserted, BOF and EOF buffers have no position and give -1; a row found at index 2 gives 3.
  if (!buffer || buffer[8] != bfCurrent) return -1;
  return IndexOfId(BookmarkOf(buffer)) + 1;
}

void TMemoryDataSet::SetRecNo(std::int32_t value) {
  CheckBrowseMode();
  // A number out of range, or the current one, is ignored without any scroll events.
  if (value < 1 || value > static_cast<std::int32_t>(Rows.size()) || value == GetRecNo()) return;
  DoBeforeScroll();
  Cursor = value - 1;
  Resync();
  DoAfterScroll();
}

int TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // A null bookmark sorts after a non-null one, and two nulls are equal.
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::memcpy(&x, a->data(), 4);
  std::memcpy(&y, b->data(), 4);
  // Comparison is by row id, which is creation order rather than position; for example, x 5 and y
  // 3 give 1.
  return (x > y) - (x < y);
}

}  // namespace varkelo::testing
