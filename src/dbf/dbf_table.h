// TDbfTable: one DBF table file (with its memo file) as a dataset of the
// data-access framework. It walks the records in physical order, reading each
// record from the file when it is fetched and skipping records flagged deleted
// unless ShowDeleted is on; field values are decoded from the record image on
// every request; memo contents come as reference-counted streams, read from
// the memo file once per block.
//
// Use: SetTableName (a full path, or a name found in FilePath, which is
// resolved against the program's folder), optionally SetReadOnly (tools that
// must not change the file: a writable open rewrites the header), then Open.
//
// Editing goes through the framework (Edit, Insert/Append, Post, Cancel,
// Delete): an edited record is locked from Edit to Post or Cancel, re-read
// under the lock, and written back at Post; a new record is always appended
// at the end under the header lock; memo contents written through a stream
// reach the memo file at Post. Text values are bytes in the table's code page
// (TextForField converts typed text, refusing characters the code page lacks).
// Edits keep every open index current (an .mdx, .ndx files listed in
// Indexes); a table with an index whose keys they could not keep (a
// structural .cdx, an index left unused at open) is not modified: its keys
// would go stale for other programs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"
#include "dbf/dbf_blob_stream.h"
#include "dbf/dbf_cursor.h"
#include "dbf/expr/dbf_parser.h"
#include "dbf/file/dbf_file.h"
#include "dbf/record_block_cache.h"

namespace varkelo {

inline constexpr char kOrderUnavailable[] =
    "The records cannot be walked in the order of \"%s\": %s";
inline constexpr char kOrderUnknown[] = "No open index knows \"%s\".";
inline constexpr char kOrderNeedsTag[] =
    "\"%s\" holds several tags: the order needs one of them by name.";

enum TDbfLanguageAction { laReadOnly, laForceOEM, laForceANSI, laDefault };
enum TDbfTranslationMode { tmNoneAvailable, tmNoneNeeded, tmSimple, tmAdvanced };

class TDbfTable : public TSourceTable {
 public:
  using TLanguageWarningEvent = std::function<void(TDbfTable&, TDbfLanguageAction& action)>;
  // Converts a text to (toTable) or from the table's code page.
  using TTranslateEvent =
      std::function<std::string(TDbfTable&, std::string_view text, bool toTable)>;

  TDbfTable();
  ~TDbfTable() override;

  // --- Where the table is. Changing the folder of an open table raises
  // "Operation cannot be performed on an active dataset".
  const std::string& TableName() const { return FTableName; }
  // Keeps the file-name part; a folder part becomes FilePath as well.
  void SetTableName(std::string_view value);
  // The folder as given, with '/' appended.
  const std::string& FilePath() const { return FRelativePath; }
  void SetFilePath(std::string_view value);
  // The absolute folder, ending in '/'. Setting it is setting FilePath.
  const std::string& FilePathFull() const { return FAbsolutePath; }
  void SetFilePathFull(std::string_view value) { SetFilePath(value); }
  // Absolute folder and table name.
  std::string FullFileName() const { return FAbsolutePath + FTableName; }

  // --- Properties
  // 3, 4, 7, 25 or 30; other values are ignored. Opening takes the file's level.
  int TableLevel() const { return FTableLevel; }
  void SetTableLevel(int level);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool exclusive);
  // Off: records flagged deleted are invisible. Changing it re-reads the records on view.
  bool ShowDeleted() const override { return FShowDeleted; }
  void SetShowDeleted(bool showDeleted) override;
  TDateTimeHandling DateTimeHandling() const { return FDateTimeHandling; }
  void SetDateTimeHandling(TDateTimeHandling handling);
  // Off (0) by default: every fetch reads its record from the file, so that
  // changes by other programs show at once. A tool that walks a whole table
  // once may have records, and the memos they refer to, served from windows
  // of this many bytes; in an index's order, from blocks of the file kept in
  // memory (up to 64 times as many bytes).
  std::size_t ReadAhead() const override { return FReadAhead; }
  void SetReadAhead(std::size_t bytes) override;
  static std::string Version();

  TLanguageWarningEvent OnLanguageWarning;
  TTranslateEvent OnTranslate;
  TDbfIndexMissingEvent OnIndexMissing;
  TDbfLocaleErrorEvent OnLocaleError;
  // Told when an index file is damaged and the table opens without it.
  TDbfIndexDamagedEvent OnIndexDamaged;
  // Asked before the open makes an empty memo file for a table whose memo
  // file is missing (or takes one that holds nothing, read-only); without a
  // handler, MissingMemo decides.
  TDbfMemoMissingEvent OnMemoMissing;

  // --- Indexes. IndexDefs lists index files to open with the table (a name
  // with an extension, found in the table's folder, or a full path) and,
  // after an open, a temporary definition per production index tag.
  std::vector<TDbfIndexDef>& IndexDefs() { return FIndexDefs; }
  const std::vector<TDbfIndexDef>& IndexDefs() const { return FIndexDefs; }
  const std::string& IndexName() const { return FIndexName; }
  // The records in the key order of a tag, or of a single-index file named
  // by its file name (with its extension) or path; the current record stays
  // current. An IndexName that no open index knows (an empty one among
  // them) keeps the physical order. Raises EDbfError for a tag whose keys
  // cannot be read (the reason is given), or a file of several tags.
  void SetIndexName(std::string_view name);

  // --- What the open table says about itself
  // The table file while open, else nullptr.
  const TDbfFile* DbfFile() const { return FDbfFile.get(); }
  TDbfFile* DbfFile() { return FDbfFile.get(); }
  // Language driver id of the file (0 when closed).
  std::uint8_t LanguageId() const { return FLanguageId; }
  // The code page text is read in, and how text is converted for the program.
  int CodePage() const override { return FCodePage; }
  void SetCodePageOverride(int codePage) override { FCodePageOverride = codePage; }
  std::vector<std::string> OpenWarnings() const override;
  TMissingMemo MissingMemo() const { return FMissingMemo; }
  void SetMissingMemo(TMissingMemo missing) override { FMissingMemo = missing; }
  void SetOnMemoMissing(TMemoMissingQuestion question) override;
  std::vector<std::string> ValueWarnings() const override;
  // Counted by the record value readers: a value of field `index` (from 0)
  // read as null for want of a readable one.
  enum TUnreadValue : std::uint8_t { uvLogical, uvMemo };
  void CountUnreadValue(int index, TUnreadValue what);
  TDbfTranslationMode TranslationMode() const { return FTranslationMode; }
  // The table file's definition behind a field definition (by its index) while open.
  const TDbfFieldDef* DbfFieldDef(int fieldDefIndex) const;
  // The image of the record the current state reads (empty when there is
  // none), for tools that decode many fields through DbfFile() at once.
  std::span<const std::uint8_t> CurrentRecordImage() const;
  // The record the current state reads is flagged deleted (seen with ShowDeleted on).
  bool IsDeleted() const override;
  // Bookmarks are physical record numbers (from 1): for views that map rows to
  // records without walking the table.
  static TBookmarkData BookmarkOfRecord(std::int32_t physicalRecNo);
  static std::int32_t RecordOfBookmark(const TBookmarkData& bookmark);

  // UTF-8 text in the table's code page. Raises EConvertError naming the
  // table when a character has no form there, rather than storing another.
  std::string TextToTable(std::string_view utf8) const;
  // Text typed for one of the table's fields (UTF-8), as SetAsString takes
  // it: converted by TextToTable for the kinds whose text is in the code
  // page, as it is for the others, whose text forms the field parses.
  std::string TextForField(const TField& field, std::string_view utf8) const;

  // --- As a source table (dbf_table_source.cpp)
  // Sets TableName to the path and ReadOnly for saReadOnly, then opens.
  void OpenFile(const std::string& path, TSourceAccess access) override;
  void CloseFile() override;
  TStoredField StoredField(int index) const override;
  // Values straight from the record images (record_values.h).
  std::unique_ptr<TRecordValues> NewRecordValues(TValueForm form) override;
  bool KeepsDeletedRecords() const override { return true; }
  // The temporary index definitions of the production index's tags.
  std::vector<TSourceIndexTag> IndexTags() const override;
  std::vector<std::string> DescriptorNames() const override;
  // A Visual FoxPro table's backlink.
  std::string ContainerPath() const override;
  // An index file added to IndexDefs by its path.
  void AddIndexFile(const std::string& path) override;
  // SetIndexName, raising for a name no open index knows.
  void SetOrder(const std::string& name) override;
  // The file name (without its folder) of the production index whose
  // presence keeps the table from being changed; empty when none.
  std::string ProductionIndexName() const;
  // The index that keeps the table from being changed (see TDbfFile::StaleIndex);
  // empty when none does.
  std::string StaleIndex() const;
  // A compiler of dBase expressions over the table's fields, for evaluating
  // on CurrentRecordImage(); the table open.
  std::unique_ptr<TDbfParser> NewExpressionParser() const;

  // --- Framework operations
  bool GetFieldData(const TField& field, void* dest, bool nativeFormat) override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField& field, const void* src, bool nativeFormat) override;
  TBlobStreamRef CreateBlobStream(TField& field, TBlobStreamMode mode) override;
  // The digits of an N field in the current record.
  std::optional<std::string_view> StoredDigits(const TField& field) override;
  std::string Translate(std::string_view text, bool toTable) override;
  std::int32_t GetRecNo() override;
  void SetRecNo(std::int32_t value) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

  // --- Filter: a dBase expression giving a boolean, compiled once (at open
  // or when set on an open table) and evaluated on each fetched record.
  // Setting a text that does not compile on an open table raises the
  // compiler's error; at open such a text is dropped and the open goes on.
  void SetFilterText(const std::string& text) override;
  void SetFilterOptions(const TFilterOptions& options) override;

 protected:
  TRecordBufferStorage AllocRecordBuffer() override;
  std::uint16_t GetRecordSize() override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FCursor != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const TBookmarkData& bookmark) override;
  void GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  std::int32_t GetRecordCount() override;
  bool GetCanModify() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void ClearCalcFields(TRecordBuffer buffer) override;

 private:
  TPagedFileMode FileMode() const;
  // The read-ahead asked for, on the files, unless the records go in key order.
  void ApplyReadAhead();
  // Field definitions from the table file's, with unique names and without
  // system fields.
  void GetFieldDefsFromDbfFieldDefs(TDbfFile& file);
  void DetermineTranslationMode();
  // Reads the record at the cursor into the buffer; false when it is not there.
  bool ReadCurrentRecord(TRecordBuffer buffer);
  // The record the current state reads: calculation buffer, filtered record or
  // active record; nullptr when there is none.
  TRecordBuffer GetCurrentBuffer() const;
  std::span<const std::uint8_t> RecordImage(TRecordBuffer buffer) const;
  bool AcceptedByFilter(TRecordBuffer buffer);
  std::span<std::uint8_t> WritableImage(TRecordBuffer buffer) const;
  // Drops what every memo stream holds unposted.
  void CancelBlobStreams();
  // Stores the contents of every changed memo stream and their block numbers
  // in the active record.
  void CommitBlobStreams();
  // Length of the memo stored at a block (0 when none).
  std::int64_t StoredMemoLength(std::int32_t block) const;
  void OpenIndexDefs();
  // A cursor in the order of the index so named; nullptr when no open index knows it.
  std::unique_ptr<TVirtualCursor> NewCursor(const std::string& indexName);
  void AddTagIndexDefs();
  void RemoveTemporaryIndexDefs();
  // A parser for the text with the filter's settings; raises when it does
  // not compile to a boolean.
  std::unique_ptr<TDbfParser> CompileFilter(const std::string& text) const;

  std::unique_ptr<TDbfFile> FDbfFile;
  std::unique_ptr<TVirtualCursor> FCursor;
  // Records for a walk in key order with read-ahead asked for; null otherwise.
  std::unique_ptr<TRecordBlockCache> FBlockCache;
  std::unique_ptr<TDbfParser> FParser;
  std::vector<std::shared_ptr<TDbfBlobStream>> FBlobStreams;
  // For each field definition, the index of the table file's definition.
  std::vector<int> FNativeIndex;
  std::string FTableName;
  std::string FRelativePath;
  std::string FAbsolutePath;
  bool FReadOnly = false;
  TRecordBuffer FFilterBuffer = nullptr;
  std::int32_t FRecordSize = 0;
  // The record being edited (locked), -1 when none.
  std::int32_t FEditingRecNo = -1;
  std::uint8_t FLanguageId = 0;
  int FTableLevel = 4;
  bool FExclusive = false;
  bool FShowDeleted = false;
  TDateTimeHandling FDateTimeHandling = dtBDETimeStamp;
  TDbfTranslationMode FTranslationMode = tmNoneNeeded;
  int FCodePage = 0;
  int FCodePageOverride = 0;
  TMissingMemo FMissingMemo = mmEmpty;
  // Per field: logicals and memos read as null in the last walk.
  std::vector<std::array<std::int64_t, 2>> FUnreadValues;
  std::size_t FReadAhead = 0;
  std::string FIndexName;
  std::vector<TDbfIndexDef> FIndexDefs;
};

}  // namespace varkelo
