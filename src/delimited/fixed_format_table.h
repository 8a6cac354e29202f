// TFixedFormatTable: a table of text fields kept in a text file, one record per
// line. The whole file is read into a line store when the table opens; records
// are served one at a time as fixed-width images, posted changes go straight
// into the store, and the file is rewritten only when a changed table closes.
// On its own each line is its record image; TDelimitedTable reads delimited values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"
#include "delimited/field_scheme.h"

namespace varkelo {

// The largest record image a table accepts (fields times their sizes); a file
// asking for more is refused instead of exhausting memory.
constexpr int64_t kMaxRecordImage = int64_t{16} << 20;

class TFixedFormatTable : public TSourceTable {
 public:
  TFixedFormatTable() = default;
  ~TFixedFormatTable() override;

  // Properties; setting one while the table is open raises "Operation cannot be
  // performed on an active dataset".
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string fileName);
  // On (default): opening requires the file; off: a missing file is created empty.
  bool FileMustExist() const { return FFileMustExist; }
  void SetFileMustExist(bool mustExist);
  // On: no edit, insert or delete, and closing never writes the file.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);
  // On (default): trailing spaces are removed from values read.
  bool TrimSpace() const { return FTrimSpace; }
  void SetTrimSpace(bool trimSpace);
  // The field list: names, or name=size entries.
  const std::vector<std::string>& Schema() const { return FSchema; }
  void SetSchema(std::vector<std::string> schema);

  // Removes every line that is blank, from the last to the first.
  void RemoveBlankRecords();
  // Rewrites every line through the record image, dropping values beyond the
  // last field and cutting over-long ones, and writes the file at once.
  void RemoveExtraColumns();
  // Writes the store to another file, which becomes the table's file.
  void SaveFileAs(const std::string& fileName);

  // As a source table: the file named, read-only for saReadOnly; its text
  // is taken as UTF-8.
  void OpenFile(const std::string& path, TSourceAccess access) override;
  void CloseFile() override;
  int CodePage() const override;

  bool GetFieldData(const TField& field, void* dest, bool nativeFormat) override;
  void SetFieldData(TField& field, const void* src, bool nativeFormat) override;
  std::int32_t GetRecNo() override;
  void SetRecNo(std::int32_t value) override;

 protected:
  // The record image of a stored line and back; here the line is the image.
  virtual std::string StoreToBuf(std::string_view line);
  virtual std::string BufToStore(std::string_view image);
  // The field list for the lines now in the store; the delimited table also
  // reads it from the first line and may put a schema line in front.
  virtual TFieldScheme LoadFieldScheme();
  // A line read from the file or made for the store before the fields exist.
  void InsertLine(std::size_t index, std::string text);
  std::size_t LineCount() const { return FData.size(); }
  const std::string& LineText(std::size_t index) const { return FData[index].Text; }
  // Longest line in the store, for the default field size.
  std::size_t LongestLine() const;
  // The field sizes in order, after the field list was derived.
  const std::vector<std::uint16_t>& FieldSizes() const { return FFieldSizes; }
  void SetDataOffset(std::int32_t offset) { FDataOffset = offset; }
  // The field list derivation refills the schema while the table opens.
  void AssignSchema(std::vector<std::string> schema) { FSchema = std::move(schema); }

  TRecordBufferStorage AllocRecordBuffer() override;
  std::uint16_t GetRecordSize() override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FRecordSize > 0; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override { FCurRec = -1; }
  void InternalLast() override { FCurRec = static_cast<std::int32_t>(FData.size()); }
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const TBookmarkData& bookmark) override;
  void GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  std::int32_t GetRecordCount() override;
  bool GetCanModify() override { return !FReadOnly; }
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void ClearCalcFields(TRecordBuffer buffer) override;

  // The cursor: index of the current line, -1 before the first.
  std::int32_t FCurRec = -1;

 private:
  struct TStoredLine {
    std::string Text;
    std::int32_t Bookmark = 0;
  };
  // Record information kept after the image and the calculated-field area.
  struct TRecInfo {
    std::int32_t RecordNumber;  // the bookmark number of the record's line
    std::int32_t Flag;
  };

  TGetResult ReadLine(TRecordBuffer buffer, TGetMode mode);
  TRecordBuffer GetActiveRecBuf();
  TRecInfo ReadRecInfo(TRecordBuffer buffer) const;
  void WriteRecInfo(TRecordBuffer buffer, const TRecInfo& info) const;
  void DeleteLineAtCursor();
  std::string StoreText() const;

  std::vector<std::string> FSchema;
  std::string FFileName;
  TRecordBuffer FFilterBuffer = nullptr;
  bool FFileMustExist = true;
  bool FReadOnly = false;
  bool FTrimSpace = true;
  std::vector<TStoredLine> FData;
  std::int32_t FRecBufSize = 0;
  std::int32_t FRecordSize = 0;
  std::int32_t FLastBookmark = 0;
  std::int32_t FRecInfoOfs = 0;
  bool FSaveChanges = false;
  std::int32_t FDataOffset = 0;
  std::vector<std::uint16_t> FFieldSizes;
  std::vector<std::int32_t> FFieldOffsets;
};

}  // namespace varkelo
