// One open .dbf table file (TDbfFile): reads and checks the header, decides
// the table family, turns the field descriptors into field definitions with
// their record offsets, works out the code page, opens the memo file when a
// field needs one, unlinks a production index whose file is gone, repairs the
// header (record count, memo flag) and writes it back. A FoxPro table whose
// header announces a structural index reads its .cdx; a missing one changes
// nothing. A dBase-family table whose header announces a production index
// with no .mdx beside it, but a .cdx, was written by a tool that uses
// FoxPro's compound index: that .cdx is its production index. Records are
// then read through the paged file and decoded field by field.
//
// Use: SetFileName, SetMode (pfReadWriteOpen for the wizard, pfReadOnly for
// tools that must not change the file), optionally SetDateTimeHandling and
// SetOnIndexMissing, then Open. Read record n with ReadRecord/ReadWholeRecord
// into a RecordSize() buffer and ask GetFieldData for each field. Writing
// (dbf_file_write.cpp): InitRecord and SetFieldData build a record image,
// LockRecord/UnlockRecord frame an edit, Insert appends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "data/kinds/field_type.h"
#include "dbf/core/paged_file.h"
#include "dbf/core/xbase_version.h"
#include "dbf/expr/table_field_access.h"
#include "dbf/fields/field_def.h"
#include "dbf/fields/field_type_traits.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/dbase_index_file.h"
#include "dbf/index/index_file.h"
#include "dbf/memo/memo_file.h"

namespace varkelo {

class TDbfFile;

inline constexpr char kInvalidDbfFile[] = "Invalid DBF file.";
inline constexpr char kInvalidFieldDefinition[] = "Invalid DBF file. Invalid field definition.";

// Asked when the header announces a production index whose file is missing;
// leaving deleteLink true unlinks it from the header.
using TDbfIndexMissingEvent = std::function<void(bool& deleteLink)>;
// Told, with kIndexFileDamaged filled in, when an index file is damaged and
// the table opens without it.
using TDbfIndexDamagedEvent = std::function<void(const std::string& message)>;

inline constexpr char kIndexFileDamaged[] = "Index file \"%s\" is damaged and is not used: %s.";
inline constexpr char kCompoundIndexBeside[] =
    "\"%s\" lies beside the production index \"%s\" and is neither read nor kept up to date.";
inline constexpr char kTagNotCompiled[] = "Tag \"%s\" of \"%s\" is not compiled: %s";
inline constexpr char kContainerNotUsed[] =
    "Database container \"%s\" of the table is not used: %s";

// Asked once the fields are read, for a table that names its database
// container: the table's fields as the container names them (long names),
// which the keys of its indexes use; nullptr, with the problem filled in,
// when the container cannot be read or does not describe this table.
using TContainerFieldsEvent =
    std::function<std::unique_ptr<TTableFieldAccess>(const TDbfFile& file, std::string& problem)>;

// Asked when the table has memo fields and its memo file is missing, before
// an empty one is made for it (or, read-only, one that holds nothing is
// taken); setting open to false stops the open, which then raises
// EMemoFileMissing and has made nothing.
using TDbfMemoMissingEvent = std::function<void(const std::string& memoFile, bool& open)>;
inline constexpr char kMissingMemoFile[] = "The memo file \"%s\" is missing.";
class EMemoFileMissing : public EDbfError {
  using EDbfError::EDbfError;
};

// What opening noticed and read past: a header mended by what the file
// shows, a code page guessed from the text.
inline constexpr char kRecordLengthShort[] =
    "The header's record length %s is one byte short of its fields' %s, which the file's size "
    "confirms: the records are read by their fields.";
inline constexpr char kDescriptorsPastHeader[] =
    "The field descriptors run on past the header length %s to a terminator at %s: the records "
    "are read from behind it.";
inline constexpr char kTextReadAsUtf8[] =
    "The table names no code page and all its text is UTF-8: it is read as UTF-8.";
inline constexpr char kCompressedTable[] =
    "\"%s\" is a compressed table (a DBF header followed by PKWare-imploded records), which "
    "Varkelo does not read.";

// Where the code page text is read in came from.
enum TCodePageSource : std::uint8_t {
  // The header's language driver (byte or dBase 7 name).
  csLanguageDriver,
  // The .cpg file beside the table.
  csCodePageFile,
  // Chosen by the caller before the open.
  csOverride,
  // All the table's text is UTF-8, and the table names no code page.
  csUtf8Text,
  // The reader's default for tables that name none.
  csDefault,
};

struct TFieldDescriptor;

class TDbfFile : public TPagedFile, public TTableFieldAccess {
 public:
  TDbfFile();
  ~TDbfFile() override;

  // Raises EDbfError "Invalid DBF file." for a version byte no family uses or
  // a header too short for its descriptors, "Invalid DBF file. Invalid field
  // definition." for a descriptor without a name, with a type the family does
  // not accept or running past the record length, and the paged file's errors
  // for the file itself. Does nothing when already open.
  void Open();
  void Close();

  // The code page to read text in whatever the file says (0: the file's
  // own); set before Open.
  void SetCodePageOverride(int codePage) { FCodePageOverride = codePage; }
  // Where UseCodePage came from.
  TCodePageSource CodePageSource() const { return FCodePageSource; }
  // What the last Open read past with a repair or a guess, in words
  // (kRecordLengthShort, kDescriptorsPastHeader, kTextReadAsUtf8).
  const std::vector<std::string>& OpenWarnings() const { return FOpenWarnings; }

  TXBaseVersion DbfVersion() const { return FDbfVersion; }
  // Code page the file declares (0 when none) and the one text is read in.
  int FileCodePage() const { return FFileCodePage; }
  int UseCodePage() const override { return FUseCodePage; }
  std::uint8_t FileLangId() const override { return FFileLangId; }
  std::int32_t RecordLength() const override { return RecordSize(); }
  // Set when the table cannot be used: header or record length 0, or a
  // missing production index the owner refused to unlink.
  bool ForceClose() const { return FForceClose; }
  const TDbfFieldDef* LockField() const { return FLockField; }
  std::int32_t LockUserLen() const { return FLockUserLen; }
  const TDbfFieldDef* NullField() const { return FNullField; }
  bool AutoIncPresent() const { return FAutoIncPresent; }
  TDateTimeHandling DateTimeHandling() const { return FDateTimeHandling; }
  void SetDateTimeHandling(TDateTimeHandling handling) { FDateTimeHandling = handling; }
  void SetOnIndexMissing(TDbfIndexMissingEvent handler) { FOnIndexMissing = std::move(handler); }
  void SetOnLocaleError(TDbfLocaleErrorEvent handler) { FOnLocaleError = std::move(handler); }
  void SetOnIndexDamaged(TDbfIndexDamagedEvent handler) { FOnIndexDamaged = std::move(handler); }
  void SetOnMemoMissing(TDbfMemoMissingEvent handler) { FOnMemoMissing = std::move(handler); }
  void SetOnContainerFields(TContainerFieldsEvent handler) {
    FOnContainerFields = std::move(handler);
  }
  // Backing store of the memo file in the memory modes; it stays the caller's.
  void SetMemoStream(std::string* stream) { FMemoStream = stream; }

  TDbfFieldDefs& FieldDefs() { return FFieldDefs; }
  const TDbfFieldDefs& FieldDefs() const { return FFieldDefs; }
  // The memo file while open, when a field needs one.
  TMemoFile* MemoFile() const { return FMemoFile.get(); }

  // --- Index files: the production index when it is open and usable (a
  // dBase table's .mdx, a FoxPro table's structural .cdx), every open index
  // file, and every tag name known with its index file.
  const TIndexFile* MdxFile() const { return FMdxFile; }
  const std::vector<std::unique_ptr<TIndexFile>>& IndexFiles() const { return FIndexFiles; }
  const TIndexNames& IndexNames() const { return FIndexNames; }
  // What the open found about its index files that the user should know
  // without it stopping the open: a .cdx beside the .mdx, tags whose keys
  // do not compile and why, a database container that is not there.
  const std::vector<std::string>& IndexNotes() const { return FIndexNotes; }
  // The fields as the keys of the index files name them: through the
  // database container's long names when the table has one, else the
  // table's own.
  const TTableFieldAccess& KeyFields() const;
  // A tag name of the production index, or the full name of another open
  // index file; letter case ignored. nullptr when none.
  TIndexFile* GetIndexByName(std::string_view name) const;
  // Opens an index file of its own (an .ndx) unless it is open already. One
  // that cannot be trusted (ForceClose) is dropped.
  void OpenIndex(const std::string& fileName);

  // The first definition of that name, compared after ANSI upper-casing.
  const TDbfFieldDef* GetFieldInfo(std::string_view name) const override;
  bool HasBlob() const;
  // ".dct" for a database container (a .dbc), ".fpt" for FoxPro families,
  // ".dbt" otherwise; upper case when the table's file name is.
  std::string GetMemoExt() const;
  std::uint8_t GetLanguageId() const;
  // dBase 7 and Visual FoxPro: header bytes 32..63 up to the first zero.
  std::string GetLanguageStr() const;
  // Visual FoxPro: the path of the database container the table belongs to,
  // relative to the table and as stored (backslashes, the container's code
  // page); empty for a free table and for other families.
  const std::string& Backlink() const { return FBacklink; }

  // Stamps today's date, writes the header and puts the end-of-file marker
  // behind the last record where the file ends there.
  void WriteHeader() override;

  // Field `column` (from 0) of a record image read with ReadRecord.
  bool GetFieldData(int column, TFieldType kind, std::span<const std::uint8_t> record, void* dest,
                    bool nativeFormat = true) const;
  bool GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                           std::span<const std::uint8_t> record, void* dest,
                           bool nativeFormat = true) const override;
  // A null or length bit position of a definition, in a record image.
  bool IsNullFlagSet(std::span<const std::uint8_t> record, std::int32_t position) const;

  // --- Writing records (dbf_file_write.cpp)
  // True when the header links a production index (.mdx, or a FoxPro
  // table's structural .cdx) whose file is there, usable or not: its keys
  // would go stale if records changed behind it.
  bool ProductionIndexPresent() const { return !FProductionIndexName.empty(); }
  // The file name (without its folder) of that index as found; empty when none.
  const std::string& ProductionIndexName() const { return FProductionIndexName; }
  // The file name of an index whose keys edits would not keep current (the
  // production index left unused at open, or an open index that cannot be
  // kept), with why in brackets when that is known; empty when every index
  // is kept.
  std::string StaleIndex() const;
  // Encodes a value of field `column` into a record image (no source: no
  // value), with the field's null and length bits. Raises EDbfError for a
  // value the field cannot hold; the image is then unchanged.
  void SetFieldData(int column, TFieldType kind, const void* source, std::span<std::uint8_t> record,
                    bool nativeFormat = true);
  // Copies the blank record into the image: blanks, zero bytes for binary
  // fields, the dBase 7 defaults.
  void InitRecord(std::span<std::uint8_t> record);
  // Locks record n without waiting, else raises EDbfError "Record locked.";
  // then reads it afresh into the image and, with a lock field, stamps and
  // writes the lock information.
  void LockRecord(std::int32_t recNo, std::span<std::uint8_t> record);
  // Updates every open index from the image LockRecord read to this one,
  // then writes record n and unlocks it. A distinct tag's refusal is told
  // before anything is written; any failure puts the indexes back and keeps
  // the lock, so the edit can be retried or cancelled.
  void UnlockRecord(std::int32_t recNo, std::span<const std::uint8_t> record);
  // Appends the image under the multi-program protocol and returns its
  // record number: distinct tags checked first, then the first number from
  // count + 1 up that no other program holds, its keys in every open index,
  // the header count raised by one under the header lock, the record written
  // and unlocked. Raises EDbfWriteError when a write fails (the keys and the
  // header count are then put back).
  std::int32_t Insert(std::span<std::uint8_t> record);
  // Stamps the lock field of the image (change counter, time, date, user).
  void WriteLockInfo(std::span<std::uint8_t> record);

 private:
  // Returns the position behind the descriptors' terminator.
  std::int64_t ReadFieldDefs(std::int32_t headerLength, std::int32_t recordLength);
  // The definition a descriptor gives for the field at that offset of the
  // record, checked against the record length; takes the next null and
  // length bits it needs.
  void AddFieldDef(const TFieldDescriptor& field, std::int32_t offset, std::int32_t& bit,
                   std::int32_t recordLength);
  bool HasClipperLengths(std::int32_t maxCount, std::int32_t recordLength);
  void ReadFieldProperties(std::int64_t position, std::int32_t headerLength);
  void ReadBacklink(std::int64_t position, std::int32_t headerLength);
  void DetermineCodePage();
  // The header names no code page: language byte 0, no dBase 7 name.
  bool NamesNoCodePage() const;
  // A file named as a database container that is none: a compressed table.
  bool IsCompressedTable(std::int32_t headerLength, std::int32_t recordLength);
  // The header length behind the terminator when the descriptors run on past
  // the stored one (with a warning), else the stored one.
  std::int32_t HeaderLengthOfTheDescriptors(std::int32_t headerLength);
  // The fields' sum when the stored record length is one byte short of it
  // and the file's size confirms it (with a warning), else the stored one.
  std::int32_t RecordLengthOfTheFields(std::int32_t headerLength, std::int32_t recordLength);
  // Whether a descriptor's bytes beyond the header can be one: a name and a
  // type letter, where records begin with their deletion flag.
  bool LooksLikeDescriptor(std::span<const std::uint8_t> descriptor) const;
  // A table whose code page is not named: read as UTF-8 when all its
  // character text is UTF-8 and some of it is not ASCII.
  bool TextIsUtf8();
  bool OpenMemoFile();
  bool CheckProductionIndex();
  void CheckStructuralIndex();
  // The table's .cdx (in any letter case) when it is there.
  std::optional<std::string> FindCompoundIndex() const;
  void AddCompoundIndex(const std::string& fileName);
  void ReadContainerFields();
  void NoteUncompiledTags(const TIndexFile& index);
  // Makes the index file found the production index, to be opened with the others.
  void AddProductionIndex(std::unique_ptr<TIndexFile> index, const std::string& fileName);
  void OpenIndexFiles();
  // Opens the index; nullptr when it must not be used.
  std::unique_ptr<TIndexFile> OpenedIndex(std::unique_ptr<TIndexFile> index);
  // Bytes of the file, zeros where it ends.
  void ReadBytes(std::int64_t offset, std::span<std::uint8_t> destination);
  // Takes the header lock (waiting) and reads the header afresh.
  void LockHeader();
  // Gives each autoincrementing field of the image its next value and moves
  // the value kept in the header on; the caller holds the header lock.
  void ApplyAutoIncToBuffer(std::span<std::uint8_t> record);
  void SetNullBit(std::span<std::uint8_t> record, std::int32_t position, bool set) const;
  // Adds delta to the header's record count, under the header lock.
  void AddToHeaderCount(std::int32_t delta);
  // Record n's keys into every open index; on a failure those already put
  // in are taken out again.
  void InsertKeys(std::int32_t recNo, std::span<const std::uint8_t> record);
  void RemoveKeys(std::int32_t recNo, std::span<const std::uint8_t> record);

  std::unique_ptr<TMemoFile> FMemoFile;
  std::string* FMemoStream = nullptr;
  TDbfFieldDefs FFieldDefs;
  TXBaseVersion FDbfVersion = xUnknown;
  std::int32_t FLockUserLen = 0;
  int FFileCodePage = 0;
  int FUseCodePage = 0;
  int FCodePageOverride = 0;
  TCodePageSource FCodePageSource = csDefault;
  std::vector<std::string> FOpenWarnings;
  std::uint8_t FFileLangId = 0;
  std::string FBacklink;
  bool FForceClose = false;
  const TDbfFieldDef* FLockField = nullptr;
  const TDbfFieldDef* FNullField = nullptr;
  bool FAutoIncPresent = false;
  std::string FProductionIndexName;
  // The blank record, built on first need.
  std::vector<std::uint8_t> FDefaultRecord;
  // The record being edited as LockRecord read it, for index upkeep.
  std::vector<std::uint8_t> FPreviousRecord;
  TDateTimeHandling FDateTimeHandling = dtBDETimeStamp;
  TDbfIndexMissingEvent FOnIndexMissing;
  TDbfLocaleErrorEvent FOnLocaleError;
  TDbfIndexDamagedEvent FOnIndexDamaged;
  TDbfMemoMissingEvent FOnMemoMissing;
  TContainerFieldsEvent FOnContainerFields;
  // Declared before the index files, whose compiled keys refer to it.
  std::unique_ptr<TTableFieldAccess> FContainerFields;
  std::vector<std::string> FIndexNotes;
  std::vector<std::unique_ptr<TIndexFile>> FIndexFiles;
  TIndexFile* FMdxFile = nullptr;
  TIndexNames FIndexNames;
};

}  // namespace varkelo
