#include "dbf/dbf_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "base/ascii_case.h"
#include "base/exceptions.h"
#include "base/same_text.h"
#include "codepage/code_page.h"
#include "data/filter_scope.h"
#include "data/kinds/field_kind_traits.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/dbf_table_path.h"

namespace varkelo {

namespace {

// A record buffer: the record's slot in the file (also its bookmark; -1 after
// a failed fetch), its bookmark flag, its position in the cursor's order, the
// record image as stored, the calculated-field area and one spare byte.
constexpr std::size_t kPhysicalRecNoAt = 0;
constexpr std::size_t kBookmarkFlagAt = 4;
constexpr std::size_t kSequentialRecNoAt = 8;
constexpr std::size_t kRecordImageAt = 12;

constexpr std::int32_t kLastBookmark = 2147483647;
constexpr std::uint8_t kDeletedFlag = '*';
constexpr std::string_view kSTextNotInCodePage =
    "Text \"%s\" cannot be stored in table %s: code page %s has no form for some of its "
    "characters.";

// Numbers kept as decimal text: exact digits (N) or those of a float (F).
std::optional<TDecimalDigits> DecimalDigitsOf(const TDbfFieldDef& def) {
  const TDecimalText decimal = def.Traits() != nullptr ? def.Traits()->Decimal : dxNone;
  if (decimal == dxNone) return std::nullopt;
  return TDecimalDigits{def.ReadWidth(), def.Precision(), decimal == dxExact};
}

std::int32_t LoadInt32(const std::uint8_t* at) {
  return LoadRaw<std::int32_t>(at);
}
void StoreInt32(std::uint8_t* at, std::int32_t value) {
  StoreRaw(at, value);
}

bool IsTableLevel(int level) {
  return level == 3 || level == 4 || level == 7 || level == 25 || level == 30;
}

}  // namespace

TDbfTable::TDbfTable() {
  DbfGlobals();
  SetFilePath("");
}

TDbfTable::~TDbfTable() {
  try {
    Close();
  } catch (...) {
  }
}

// --- Where the table is

void TDbfTable::SetTableName(std::string_view value) {
  const std::filesystem::path path(value);
  FTableName = path.filename().string();
  const std::string folder = path.parent_path().string();
  if (!folder.empty()) SetFilePath(folder);
}

void TDbfTable::SetFilePath(std::string_view value) {
  CheckInactive();
  FRelativePath = WithTrailingSlash(value);
  FAbsolutePath = ResolveTableFolder(FRelativePath, DbfBasePath());
}

// --- Properties

void TDbfTable::SetTableLevel(int level) {
  if (!IsTableLevel(level)) return;
  CheckInactive();
  FTableLevel = level;
}

void TDbfTable::SetReadOnly(bool readOnly) {
  CheckInactive();
  FReadOnly = readOnly;
}

void TDbfTable::SetExclusive(bool exclusive) {
  CheckInactive();
  FExclusive = exclusive;
}

void TDbfTable::SetShowDeleted(bool showDeleted) {
  if (showDeleted == FShowDeleted) return;
  FShowDeleted = showDeleted;
  if (Active()) Refresh();
}

void TDbfTable::SetDateTimeHandling(TDateTimeHandling handling) {
  CheckInactive();
  FDateTimeHandling = handling;
}

void TDbfTable::SetReadAhead(std::size_t bytes) {
  FReadAhead = bytes;
  if (FDbfFile) FDbfFile->SetReadAhead(bytes);
  if (TMemoFile* memo = FDbfFile ? FDbfFile->MemoFile() : nullptr) memo->SetReadAhead(bytes);
}

std::string TDbfTable::Version() {
  // Major 7, minor 0, as "%d.%02d".
  return "7.00";
}

const TDbfFieldDef* TDbfTable::DbfFieldDef(int fieldDefIndex) const {
  if (!FDbfFile || fieldDefIndex < 0 || fieldDefIndex >= static_cast<int>(FNativeIndex.size()))
    return nullptr;
  return &FDbfFile->FieldDefs()[FNativeIndex[static_cast<std::size_t>(fieldDefIndex)]];
}

// --- Open and close

TPagedFileMode TDbfTable::FileMode() const {
  if (FReadOnly) return pfReadOnly;
  return FExclusive ? pfExclusiveOpen : pfReadWriteOpen;
}

void TDbfTable::InternalOpen() {
  FDbfFile.reset();
  FDbfFile = std::make_unique<TDbfFile>();
  FDbfFile->SetFileName(FullFileName());
  FDbfFile->SetMode(FileMode());
  FDbfFile->SetDateTimeHandling(FDateTimeHandling);
  if (OnIndexMissing) FDbfFile->SetOnIndexMissing(OnIndexMissing);
  if (OnLocaleError) FDbfFile->SetOnLocaleError(OnLocaleError);
  if (OnIndexDamaged) FDbfFile->SetOnIndexDamaged(OnIndexDamaged);
  FDbfFile->SetReadAhead(FReadAhead);
  FDbfFile->Open();
  // Memos are read as their records are, mostly front to back.
  if (TMemoFile* memo = FDbfFile->MemoFile()) memo->SetReadAhead(FReadAhead);

  if (const int level = TableLevelOf(FDbfFile->DbfVersion()); level != 0) FTableLevel = level;
  FLanguageId = FDbfFile->FileLangId();
  FRecordSize = FDbfFile->RecordSize();
  GetFieldDefsFromDbfFieldDefs(*FDbfFile);
  AddTagIndexDefs();
  FBlobStreams.assign(static_cast<std::size_t>(FieldDefs().Count()), nullptr);
  DetermineTranslationMode();
  OpenIndexDefs();
  if (!Filter().empty()) {
    try {
      FParser = CompileFilter(Filter());
    } catch (const EParserException&) {
      TDataSet::SetFilterText("");
    } catch (const EDbfError&) {
      TDataSet::SetFilterText("");
    }
  }

  SetIndexName(FIndexName);
  FCursor = std::make_unique<TDbfCursor>(*FDbfFile);
  FCursor->SetPhysicalRecNo(1);
}

void TDbfTable::OpenIndexDefs() {
  for (const TDbfIndexDef& def : FIndexDefs)
    if (!def.Temporary && std::filesystem::path(def.IndexFile).has_extension())
      FDbfFile->OpenIndex(FAbsolutePath + def.IndexFile);
}

void TDbfTable::AddTagIndexDefs() {
  for (const auto& [name, index] : FDbfFile->IndexNames()) {
    // A lambda may not capture a structured binding under clang 14 (the fuzz build).
    const std::string& tagName = name;
    const bool listed =
        std::any_of(FIndexDefs.begin(), FIndexDefs.end(),
                    [&](const TDbfIndexDef& def) { return SameText(def.IndexFile, tagName); });
    if (listed) continue;
    index->GetIndexInfo(tagName, FIndexDefs.emplace_back());
  }
}

void TDbfTable::RemoveTemporaryIndexDefs() {
  std::erase_if(FIndexDefs, [](const TDbfIndexDef& def) {
    return def.Temporary && !std::filesystem::path(def.IndexFile).has_extension();
  });
}

void TDbfTable::SetIndexName(std::string_view name) {
  std::string wanted(name);
  while (!wanted.empty() && wanted.front() == ' ') wanted.erase(0, 1);
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  if (!FDbfFile) {
    FIndexName = wanted;
    return;
  }
  const std::string lookup = std::filesystem::path(wanted).has_extension()
                                 ? FAbsolutePath + std::filesystem::path(wanted).filename().string()
                                 : wanted;
  if (wanted.empty() || FDbfFile->GetIndexByName(lookup) == nullptr) {
    FIndexName.clear();
    return;
  }
  throw EDbfError("Walking a table in index order is not available: \"" + wanted + "\".");
}

void TDbfTable::InternalClose() {
  RemoveTemporaryIndexDefs();
  for (const std::shared_ptr<TDbfBlobStream>& stream : FBlobStreams)
    if (stream) stream->Detach();
  FBlobStreams.clear();
  FEditingRecNo = -1;
  FFilterBuffer = nullptr;
  FParser.reset();
  FCursor.reset();
  FDbfFile.reset();
  FLanguageId = 0;
  FRecordSize = 0;
}

void TDbfTable::InternalInitFieldDefs() {
  if (FDbfFile) {
    GetFieldDefsFromDbfFieldDefs(*FDbfFile);
    return;
  }
  TDbfFile file;
  file.SetFileName(FullFileName());
  file.SetMode(pfReadOnly);
  file.SetDateTimeHandling(FDateTimeHandling);
  file.Open();
  GetFieldDefsFromDbfFieldDefs(file);
}

void TDbfTable::GetFieldDefsFromDbfFieldDefs(TDbfFile& file) {
  FieldDefs().Clear();
  FNativeIndex.clear();
  // Names taken so far, letter case folded; system fields leave theirs free.
  std::unordered_set<std::string> taken;
  TDbfFieldDefs& natives = file.FieldDefs();
  for (int i = 0; i < natives.Count(); ++i) {
    TDbfFieldDef& native = natives[i];
    const std::string read = native.FieldName();
    std::string name = read;
    for (int suffix = 2; taken.contains(AsciiUpperCase(name)); ++suffix)
      name = read + std::to_string(suffix);
    native.SetFieldName(name);
    if (native.IsSystemField()) continue;
    taken.insert(AsciiUpperCase(name));
    const TFieldType kind = native.FieldType();
    const bool sized = kind == ftString || kind == ftBytes || kind == ftVarBytes;
    TFieldDef& def = FieldDefs().Add(name, kind, sized ? native.Size() : 0, false);
    def.SetPrecision(native.Precision());
    def.SetDigits(DecimalDigitsOf(native));
    FNativeIndex.push_back(i);
  }
}

void TDbfTable::DetermineTranslationMode() {
  const TDbfGlobals& globals = DbfGlobals();
  FCodePage = FDbfFile->UseCodePage();
  bool asked = false;
  for (;;) {
    if (FCodePage == globals.AnsiCodePage()) {
      FTranslationMode = tmNoneNeeded;
    } else if (FCodePage == globals.OemCodePage()) {
      FTranslationMode = tmSimple;
    } else if (globals.CodePageInstalled(FCodePage)) {
      FTranslationMode = tmAdvanced;
    } else {
      FTranslationMode = tmNoneAvailable;
      TDbfLanguageAction action = laReadOnly;
      // The handler decides once; a default code page that is no better stays unavailable.
      if (OnLanguageWarning && !asked) OnLanguageWarning(*this, action);
      asked = true;
      switch (action) {
        case laReadOnly:
          break;
        case laForceOEM:
          FCodePage = globals.OemCodePage();
          FTranslationMode = tmSimple;
          break;
        case laForceANSI:
          FCodePage = globals.AnsiCodePage();
          FTranslationMode = tmNoneNeeded;
          break;
        case laDefault:
          FCodePage = globals.DefaultOpenCodePage();
          continue;
      }
    }
    return;
  }
}

// --- Record buffers

TRecordBufferStorage TDbfTable::AllocRecordBuffer() {
  const std::size_t size = kRecordImageAt + static_cast<std::size_t>(FRecordSize) +
                           static_cast<std::size_t>(CalcFieldsSize()) + 1;
  return std::make_unique<std::uint8_t[]>(size);
}

std::uint16_t TDbfTable::GetRecordSize() {
  return static_cast<std::uint16_t>(FRecordSize);
}

std::span<const std::uint8_t> TDbfTable::RecordImage(TRecordBuffer buffer) const {
  return {buffer + kRecordImageAt, static_cast<std::size_t>(FRecordSize)};
}

void TDbfTable::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + kRecordImageAt + FRecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

std::span<std::uint8_t> TDbfTable::WritableImage(TRecordBuffer buffer) const {
  return {buffer + kRecordImageAt, static_cast<std::size_t>(FRecordSize)};
}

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
  const std::int32_t recNo = FCursor->GetPhysicalRecNo();
  if (recNo == 0 || !FDbfFile->IsRecordPresent(recNo)) return false;
  // A record cut short by another program is not there: its tail would be
  // whatever the buffer held before.
  return FDbfFile->ReadWholeRecord(recNo, buffer + kRecordImageAt);
}

bool TDbfTable::AcceptedByFilter(TRecordBuffer buffer) {
  if (FParser) {
    const char* value = FParser->ExtractFromBuffer(RecordImage(buffer));
    if (value == nullptr || value[0] == 0) return false;
  }
  const TFilterScope scope(FFilterBuffer, buffer);
  return RecordFilter();
}

std::unique_ptr<TDbfParser> TDbfTable::CompileFilter(const std::string& text) const {
  auto parser = std::make_unique<TDbfParser>(*FDbfFile);
  parser->SetStringFieldMode(smAnsiTrim);
  parser->SetPartialMatch(!FilterOptions().contains(foNoPartialCompare));
  parser->SetCaseInsensitive(FilterOptions().contains(foCaseInsensitive));
  parser->ParseExpression(text);
  // A filter decides yes or no; a value of another type would be read as
  // whatever its first byte happens to be.
  if (parser->GetResultType() != etBoolean) throw EParserException(kFilterNotBoolean);
  return parser;
}

void TDbfTable::SetFilterText(const std::string& text) {
  if (text == Filter()) return;
  if (FDbfFile) FParser = text.empty() ? nullptr : CompileFilter(text);
  TDataSet::SetFilterText(text);
}

void TDbfTable::SetFilterOptions(const TFilterOptions& options) {
  if (options == FilterOptions()) return;
  if (FParser) {
    FParser->SetPartialMatch(!options.contains(foNoPartialCompare));
    FParser->SetCaseInsensitive(options.contains(foCaseInsensitive));
  }
  TDataSet::SetFilterOptions(options);
}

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
      acceptable = FShowDeleted || buffer[kRecordImageAt] != kDeletedFlag;
      if (acceptable) {
        StoreInt32(buffer + kPhysicalRecNoAt, FCursor->GetPhysicalRecNo());
        buffer[kBookmarkFlagAt] = bfCurrent;
        StoreInt32(buffer + kSequentialRecNoAt, FCursor->GetSequentialRecNo());
        GetCalcFields(buffer);
        if (Filtered()) acceptable = AcceptedByFilter(buffer);
      }
      if (mode == gmCurrent && !acceptable) result = grError;
    }
  } while (result == grOK && !acceptable);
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
  if (!FCursor || buffer[kBookmarkFlagAt] == bfInserted) return;
  FCursor->SetSequentialRecNo(LoadInt32(buffer + kSequentialRecNoAt));
}

std::int32_t TDbfTable::GetRecordCount() {
  return FCursor ? FCursor->GetSequentialRecordCount() : 0;
}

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
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  const std::int32_t first = LoadInt32(a->data());
  const std::int32_t second = LoadInt32(b->data());
  return (first > second) - (first < second);
}

// --- Field values

bool TDbfTable::GetFieldData(const TField& field, void* dest, bool nativeFormat) {
  const TRecordBuffer buffer = GetCurrentBuffer();
  const int index = field.FieldNo() - 1;
  if (buffer == nullptr || !FDbfFile || index < 0 || index >= static_cast<int>(FNativeIndex.size()))
    return false;
  return FDbfFile->GetFieldData(FNativeIndex[static_cast<std::size_t>(index)], field.DataType(),
                                RecordImage(buffer), dest, nativeFormat);
}

std::optional<std::string_view> TDbfTable::StoredDigits(const TField& field) {
  const TRecordBuffer buffer = GetCurrentBuffer();
  const int index = field.FieldNo() - 1;
  if (buffer == nullptr || !FDbfFile || index < 0 || index >= static_cast<int>(FNativeIndex.size()))
    return std::nullopt;
  const TDbfFieldDef& def = FDbfFile->FieldDefs()[FNativeIndex[static_cast<std::size_t>(index)]];
  if (def.Traits() == nullptr || def.Traits()->Decimal != dxExact) return std::nullopt;
  const std::span<const std::uint8_t> image = RecordImage(buffer);
  if (FDbfFile->IsNullFlagSet(image, def.NullPosition())) return std::string_view();
  // The open checked that the field's read width lies inside the record.
  return std::string_view(reinterpret_cast<const char*>(image.data()) + def.Offset(),
                          static_cast<std::size_t>(def.ReadWidth()));
}

TBlobStreamRef TDbfTable::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseError(std::string(kSNotEditing), Name());
  const int index = field.FieldNo() - 1;
  if (!FDbfFile || index < 0 || index >= static_cast<int>(FBlobStreams.size())) return {};
  std::shared_ptr<TDbfBlobStream>& slot = FBlobStreams[static_cast<std::size_t>(index)];
  if (!slot) slot = std::make_shared<TDbfBlobStream>(*this, field);
  TDbfBlobStream& stream = *slot;

  const TRecordBuffer buffer = GetCurrentBuffer();
  std::int32_t block = 0;
  const bool hasBlock =
      buffer != nullptr && FDbfFile->GetFieldData(FNativeIndex[static_cast<std::size_t>(index)],
                                                  ftInteger, RecordImage(buffer), &block, false);
  if (hasBlock) {
    if (mode == bmWrite) {
      // The old memo's length tells whether the new contents fit its blocks.
      if (stream.MemoBlock() != block) stream.SetReadSize(StoredMemoLength(block));
      stream.Clear();
    } else if (stream.MemoBlock() != block) {
      stream.Clear();
      if (TMemoFile* memo = FDbfFile->MemoFile()) memo->ReadMemo(block, stream.Data());
      stream.SetReadSize(stream.Size());
      if (field.Transliterate() && stream.Size() > 0)
        stream.Data() = TranslateString(FCodePage, DbfGlobals().AnsiCodePage(), stream.Data());
    }
    stream.SetMemoBlock(block);
  } else if (!stream.Dirty() || mode == bmWrite) {
    stream.Clear();
    stream.SetReadSize(0);
    stream.SetMemoBlock(0);
  }
  stream.SetMode(mode);
  if (mode != bmRead) stream.SetDirty(true);
  stream.SetPosition(0);
  return TDbfBlobStream::NewReference(slot);
}

std::string TDbfTable::Translate(std::string_view text, bool toTable) {
  if (OnTranslate) return OnTranslate(*this, text, toTable);
  const int ansi = DbfGlobals().AnsiCodePage();
  if (FTranslationMode == tmNoneNeeded) return std::string(text);
  return toTable ? TranslateString(ansi, FCodePage, text) : TranslateString(FCodePage, ansi, text);
}

// --- Modification

bool TDbfTable::GetCanModify() {
  // A present production index or an open .ndx would keep keys of the old
  // values; without their upkeep the table is left as it is.
  return !FReadOnly && FTranslationMode != tmNoneAvailable && FDbfFile &&
         !FDbfFile->ProductionIndexPresent() && FDbfFile->IndexFiles().empty();
}

std::string TDbfTable::TextToTable(std::string_view utf8) const {
  std::optional<std::string> text = Utf8ToCodePageExact(FCodePage, utf8);
  if (!text)
    throw EConvertError(
        FormatMessage(kSTextNotInCodePage, {utf8, FTableName, std::to_string(FCodePage)}));
  return std::move(*text);
}

std::string TDbfTable::TextForField(const TField& field, std::string_view utf8) const {
  return IsCodePageText(field.DataType()) ? TextToTable(utf8) : std::string(utf8);
}

void TDbfTable::SetFieldData(TField& field, const void* src, bool nativeFormat) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsNewValue)
    DatabaseError(FormatMessage(kSNotInEditState, {Name()}), Name());
  const int index = field.FieldNo() - 1;
  const TRecordBuffer buffer = ActiveBuffer();
  if (!FDbfFile || buffer == nullptr || index < 0 || index >= static_cast<int>(FNativeIndex.size()))
    return;
  field.CheckReadOnly();
  ValidateFieldWrite(field, src);
  FDbfFile->SetFieldData(FNativeIndex[static_cast<std::size_t>(index)], field.DataType(), src,
                         WritableImage(buffer), nativeFormat);
  DataEvent(deFieldChange, &field);
}

void TDbfTable::CancelBlobStreams() {
  for (const std::shared_ptr<TDbfBlobStream>& stream : FBlobStreams)
    if (stream) stream->Cancel();
}

std::int64_t TDbfTable::StoredMemoLength(std::int32_t block) const {
  TMemoFile* memo = FDbfFile ? FDbfFile->MemoFile() : nullptr;
  if (memo == nullptr || block <= 0) return 0;
  std::string contents;
  memo->ReadMemo(block, contents);
  return static_cast<std::int64_t>(contents.size());
}

void TDbfTable::CommitBlobStreams() {
  TMemoFile* memo = FDbfFile->MemoFile();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  for (std::size_t i = 0; i < FBlobStreams.size(); ++i) {
    TDbfBlobStream* stream = FBlobStreams[i].get();
    if (stream == nullptr || !stream->Dirty() || memo == nullptr) continue;
    stream->SetSize(stream->Position());
    std::string contents = stream->Data();
    if (TField* field = stream->BlobField(); field != nullptr && field->Transliterate())
      contents = Translate(contents, true);
    const std::int32_t block =
        memo->WriteMemo(std::max(stream->MemoBlock(), 0), stream->ReadSize(), contents);
    FDbfFile->SetFieldData(FNativeIndex[i], ftInteger, block > 0 ? &block : nullptr, image, false);
    stream->SetMemoBlock(block);
    stream->SetReadSize(static_cast<std::int64_t>(contents.size()));
    stream->SetDirty(false);
  }
}

void TDbfTable::InternalEdit() {
  const std::int32_t recNo = FCursor->GetPhysicalRecNo();
  CancelBlobStreams();
  FDbfFile->LockRecord(recNo, WritableImage(ActiveBuffer()));
  FEditingRecNo = recNo;
}

void TDbfTable::InternalPost() {
  CommitBlobStreams();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  if (State() == dsEdit) {
    // A failed write raises here: the record stays locked and in edit state.
    FDbfFile->UnlockRecord(FEditingRecNo, image);
    FEditingRecNo = -1;
  } else {
    FCursor->SetPhysicalRecNo(FDbfFile->Insert(image));
  }
}

void TDbfTable::InternalCancel() {
  CancelBlobStreams();
  if (FEditingRecNo < 0) return;
  FDbfFile->UnlockPage(FEditingRecNo);
  FEditingRecNo = -1;
}

void TDbfTable::InternalDelete() {
  InternalEdit();
  const std::span<std::uint8_t> image = WritableImage(ActiveBuffer());
  const std::uint8_t flag = image[0];
  image[0] = kDeletedFlag;
  try {
    FDbfFile->UnlockRecord(FEditingRecNo, image);
  } catch (...) {
    // The dataset stays in browse state: nothing may stay locked or flagged.
    image[0] = flag;
    InternalCancel();
    throw;
  }
  FEditingRecNo = -1;
}

void TDbfTable::InternalAddRecord(TRecordBuffer buffer, bool /*append*/) {
  const std::int32_t recNo = FDbfFile->Insert(WritableImage(buffer));
  if (recNo > 0) FCursor->SetPhysicalRecNo(recNo);
}

}  // namespace varkelo
