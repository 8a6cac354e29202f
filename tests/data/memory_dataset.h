// A dataset over a vector of rows, for exercising the framework: every hook the
// framework calls is written to a log beside the events, so tests can check the
// order of what happens.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/kinds/messages.h"

namespace varkelo::testing {

// A field value in the native layout of its kind; nullopt is no value.
using TValue = std::optional<std::string>;

template <typename T>
TValue Native(T value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

struct TColumn {
  std::string Name;
  TFieldType Type;
  std::int32_t Size = 0;
};

class TMemoryDataSet : public TDataSet {
 public:
  struct TRow {
    std::int32_t Id;
    std::vector<TValue> Values;
  };

  TMemoryDataSet(std::vector<TColumn> columns, const std::vector<std::vector<TValue>>& rows);
  ~TMemoryDataSet() override;

  std::vector<TColumn> Columns;
  std::vector<TRow> Rows;
  std::vector<std::string> Log;
  bool ReadOnly = false;
  bool FailOpen = false;
  bool FailClose = false;
  bool FailEditOnce = false;
  bool FailPostOnce = false;
  int Cursor = -1;

  // Logs every event of the dataset.
  void LogEvents();
  // The values of column `column` of all rows, as stored.
  std::vector<std::string> ColumnText(int column) const;

  bool GetFieldData(const TField& field, void* dest, bool nativeFormat) override;
  void SetFieldData(TField& field, const void* src, bool nativeFormat) override;
  TBlobStreamRef CreateBlobStream(TField& field, TBlobStreamMode mode) override;
  std::int32_t GetRecNo() override;
  void SetRecNo(std::int32_t value) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

  using TDataSet::ActiveBuffer;

 protected:
  std::uint16_t GetRecordSize() override { return kRecordSize; }
  TRecordBufferStorage AllocRecordBuffer() override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { Cursor = -1; }
  void InternalLast() override { Cursor = static_cast<int>(Rows.size()); }
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const TBookmarkData& bookmark) override;
  void GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  std::int32_t GetRecordCount() override { return static_cast<std::int32_t>(Rows.size()); }
  bool GetCanModify() override { return !ReadOnly; }
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override { Log.push_back("InternalCancel"); }
  void InternalDelete() override;

 private:
  // Buffer layout: buffer id (4), bookmark = row id (4), flag (1).
  static constexpr std::uint16_t kRecordSize = 9;
  std::vector<TValue>& Values(TRecordBuffer buffer);
  TRecordBuffer SourceBuffer() const;
  int IndexOfId(std::int32_t id) const;
  static std::int32_t BookmarkOf(TRecordBuffer buffer);

  std::map<std::int32_t, std::vector<TValue>> FBufferValues;
  std::int32_t FNextBufferId = 1;
  std::int32_t FNextRowId = 1;
  TRecordBuffer FFilterBuffer = nullptr;
  bool FOpen = false;
};

}  // namespace varkelo::testing
