// Opening and closing a TDbfTable: the table file and its indexes, field
// definitions with unique names, and how its code page is translated.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "base/same_text.h"
#include "codepage/ascii_letters.h"
#include "codepage/code_page.h"
#include "data/kinds/messages.h"
#include "dbf/container/table_container_fields.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/dbf_table.h"
#include "dbf/index_order_cursor.h"

namespace varkelo {

namespace {

// Numbers kept as decimal text: exact digits (N) or those of a float (F).
std::optional<TDecimalDigits> DecimalDigitsOf(const TDbfFieldDef& def) {
  // Fields with no traits count as non-decimal. The last value is true only for exact (N) digits.
  const TDecimalText decimal = def.Traits() != nullptr ? def.Traits()->Decimal : dxNone;
  if (decimal == dxNone) return std::nullopt;
  return TDecimalDigits{def.ReadWidth(), def.Precision(), decimal == dxExact};
}

}  // namespace

// Read-only takes precedence over the exclusive setting.
TPagedFileMode TDbfTable::FileMode() const {
  if (FReadOnly) return pfReadOnly;
  return FExclusive ? pfExclusiveOpen : pfReadWriteOpen;
}

// The order below matters. The file is configured before Open. Field defs must exist before one
// stream slot is sized per field. The filter is compiled only once FDbfFile exists. SetIndexName
// runs last to build the cursor.
void TDbfTable::InternalOpen() {
  FDbfFile.reset();
  FDbfFile = std::make_unique<TDbfFile>();
  FDbfFile->SetFileName(FullFileName());
  FDbfFile->SetMode(FileMode());
  FDbfFile->SetDateTimeHandling(FDateTimeHandling);
  FDbfFile->SetCodePageOverride(FCodePageOverride);
  if (OnIndexMissing) FDbfFile->SetOnIndexMissing(OnIndexMissing);
  if (OnLocaleError) FDbfFile->SetOnLocaleError(OnLocaleError);
  if (OnIndexDamaged) FDbfFile->SetOnIndexDamaged(OnIndexDamaged);
  if (OnMemoMissing)
    FDbfFile->SetOnMemoMissing(OnMemoMissing);
  else if (FMissingMemo == mmError)
    FDbfFile->SetOnMemoMissing([](const std::string&, bool& open) { open = false; });
  FUnreadValues.clear();
  FDbfFile->SetOnContainerFields(ContainerFieldsOf);
  FDbfFile->SetReadAhead(FReadAhead);
  FDbfFile->Open();

  // A level of 0 leaves the previous FTableLevel in place.
  if (const int level = TableLevelOf(FDbfFile->DbfVersion()); level != 0) FTableLevel = level;
  FLanguageId = FDbfFile->FileLangId();
  FRecordSize = FDbfFile->RecordSize();
  GetFieldDefsFromDbfFieldDefs(*FDbfFile);
  AddTagIndexDefs();
  FBlobStreams.assign(static_cast<std::size_t>(FieldDefs().Count()), nullptr);
  DetermineTranslationMode();
  OpenIndexDefs();
  // A stored filter that no longer compiles is dropped. The base setter is used so that
  // SetFilterText does not try to compile it again.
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
}

// Only non-temporary defs naming a file with an extension are opened. Relative names are prefixed
// with the table's absolute folder.
void TDbfTable::OpenIndexDefs() {
  for (const TDbfIndexDef& def : FIndexDefs)
    if (!def.Temporary && std::filesystem::path(def.IndexFile).has_extension())
      FDbfFile->OpenIndex(std::filesystem::path(def.IndexFile).is_absolute()
                              ? def.IndexFile
                              : FAbsolutePath + def.IndexFile);
}

// Adds one def for each tag the open file reports, unless a def of that name is already listed
// (compared case-insensitively).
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

// Temporary defs without an extension are dropped on close; defs naming index files stay.
void TDbfTable::RemoveTemporaryIndexDefs() {
  std::erase_if(FIndexDefs, [](const TDbfIndexDef& def) {
    return def.Temporary && !std::filesystem::path(def.IndexFile).has_extension();
  });
}

// Before the file is open, only the trimmed name is kept. After that, an unknown name clears
// FIndexName and falls back to physical order.
void TDbfTable::SetIndexName(std::string_view name) {
  std::string wanted(name);
  while (!wanted.empty() && wanted.front() == ' ') wanted.erase(0, 1);
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  if (!FDbfFile) {
    FIndexName = wanted;
    return;
  }
  if (FCursor) CheckBrowseMode();
  std::unique_ptr<TVirtualCursor> cursor = NewCursor(wanted);
  FIndexName = cursor ? wanted : std::string();
  ApplyReadAhead();
  if (!cursor) cursor = std::make_unique<TDbfCursor>(*FDbfFile);
  if (!FCursor) {
    FCursor = std::move(cursor);
    // The first cursor starts at physical record 1.
    FCursor->SetPhysicalRecNo(1);
    return;
  }
  // The record the table was on stays current, now in the new order.
  const std::int32_t recNo = FCursor->GetPhysicalRecNo();
  FCursor = std::move(cursor);
  FCursor->SetPhysicalRecNo(recNo);
  if (Active()) Resync();
}

// A name with an extension is an index file, which must hold exactly one tag, and tag 0 is used. A
// name without one is a tag, looked up by name. An index that is not found gives nullptr. An index
// that is found but has no usable tag throws.
std::unique_ptr<TVirtualCursor> TDbfTable::NewCursor(const std::string& indexName) {
  if (indexName.empty()) return nullptr;
  const std::filesystem::path named(indexName);
  const bool file = named.has_extension();
  const std::string lookup =
      file ? (named.is_absolute() ? indexName : FAbsolutePath + named.filename().string())
           : indexName;
  TIndexFile* index = FDbfFile->GetIndexByName(lookup);
  if (index == nullptr) return nullptr;
  int tag = file ? 0 : index->IndexOf(indexName);
  if (file && index->TagCount() != 1) throw EDbfError(FormatMessage(kOrderNeedsTag, {indexName}));
  TTagUpkeep* upkeep = tag >= 0 ? index->Upkeep(tag) : nullptr;
  if (upkeep == nullptr) {
    // The reason given is the index's damage first, then why it cannot be updated, then a generic
    // text.
    std::string why = !index->Damage().empty() ? index->Damage() : index->NotUpdatableReason();
    if (why.empty()) why = "its keys are not read by this program";
    throw EDbfError(FormatMessage(kOrderUnavailable, {indexName, why}));
  }
  index->SetIndexName(file ? std::string() : indexName);
  return std::make_unique<TIndexOrderCursor>(*FDbfFile, *upkeep);
}

// Streams are detached so that references still held elsewhere stop using the table. The parser
// and cursor are freed before FDbfFile because both were built on it.
void TDbfTable::InternalClose() {
  RemoveTemporaryIndexDefs();
  for (const std::shared_ptr<TDbfBlobStream>& stream : FBlobStreams)
    if (stream) stream->Detach();
  FBlobStreams.clear();
  FEditingRecNo = -1;
  FFilterBuffer = nullptr;
  FParser.reset();
  FCursor.reset();
  FBlockCache.reset();
  FDbfFile.reset();
  FLanguageId = 0;
  FRecordSize = 0;
}

void TDbfTable::InternalInitFieldDefs() {
  if (FDbfFile) {
    GetFieldDefsFromDbfFieldDefs(*FDbfFile);
    return;
  }
  // Without an open table, the file is opened read-only just long enough to read its field
  // definitions.
  TDbfFile file;
  file.SetFileName(FullFileName());
  file.SetMode(pfReadOnly);
  file.SetDateTimeHandling(FDateTimeHandling);
  file.Open();
  GetFieldDefsFromDbfFieldDefs(file);
}

// Dataset names are kept unique with letter case folded through the file's code page. For example
// NAME then name gives name2, or name3 if name2 is also taken. System fields are renamed too, but
// they are not added and reserve no name. FNativeIndex maps each dataset field to its native
// index.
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
    for (int suffix = 2; taken.contains(UpperCaseAsciiLetters(file.UseCodePage(), name)); ++suffix)
      name = read + std::to_string(suffix);
    native.SetFieldName(name);
    if (native.IsSystemField()) continue;
    taken.insert(UpperCaseAsciiLetters(file.UseCodePage(), name));
    const TFieldType kind = native.FieldType();
    // Only these kinds carry a size in the dataset def.
    const bool sized = kind == ftString || kind == ftBytes || kind == ftVarBytes;
    TFieldDef& def = FieldDefs().Add(name, kind, sized ? native.Size() : 0, false);
    def.SetPrecision(native.Precision());
    def.SetDigits(DecimalDigitsOf(native));
    FNativeIndex.push_back(i);
  }
}

// The loop runs again only after laDefault. Because the handler has then already been asked, a
// default code page that is also unavailable leaves action at laReadOnly and ends with
// tmNoneAvailable.
void TDbfTable::DetermineTranslationMode() {
  const TDbfGlobals& globals = DbfGlobals();
  FCodePage = FDbfFile->UseCodePage();
  bool asked = false;
  for (;;) {
    if (FCodePage == globals.AnsiCodePage()) {
      FTranslationMode = tmNoneNeeded;
    } else if (FCodePage == globals.OemCodePage()) {
      FTranslationMode = tmSimple;
    } else if (globals.CodePageInstalled(FCodePage) || CodePageAvailable(FCodePage)) {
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

}  // namespace varkelo
