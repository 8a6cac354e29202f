// Field values of a TDbfTable: reading and writing them in the record image,
// memo streams, stored digits, and text to and from the table's code page.
#include <optional>

#include "base/exceptions.h"
#include "codepage/code_page.h"
#include "data/kinds/field_kind_traits.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/dbf_table.h"
#include "dbf/fields/stored_text.h"

namespace varkelo {

namespace {

// The placeholders are the text, the table name and the code page number.
constexpr std::string_view kSTextNotInCodePage =
    "Text \"%s\" cannot be stored in table %s: code page %s has no form for some of its "
    "characters.";

}  // namespace

// FieldNo is 1-based. FNativeIndex turns it into the native def index, skipping system fields; any
// index out of range reads as no data.
bool TDbfTable::GetFieldData(const TField& field, void* dest, bool nativeFormat) {
  const TRecordBuffer buffer = GetCurrentBuffer();
  const int index = field.FieldNo() - 1;
  if (buffer == nullptr || !FDbfFile || index < 0 || index >= static_cast<int>(FNativeIndex.size()))
    return false;
  return FDbfFile->GetFieldData(FNativeIndex[static_cast<std::size_t>(index)], field.DataType(),
                                RecordImage(buffer), dest, nativeFormat);
}

// Only exact decimal (N) fields give digits. A set null flag gives an empty view rather than
// nullopt, so callers can tell null from "not a digit field".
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
  return WithoutZeroPadding(
      std::string_view(reinterpret_cast<const char*>(image.data()) + def.Offset(),
                       static_cast<std::size_t>(def.ReadWidth())));
}

// Each field keeps one shared stream in its slot. The memo block number is read from the record as
// an integer. Reading reloads the memo only when the block differs from the one already loaded.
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
      // Memo text is turned to ANSI only for transliterated fields, and only when it is not empty.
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
  // Any non-read use marks the stream dirty.
  if (mode != bmRead) stream.SetDirty(true);
  stream.SetPosition(0);
  return TDbfBlobStream::NewReference(slot);
}

// A handler, if set, replaces all translation. toTable converts ANSI to the table's code page;
// false converts the other way.
std::string TDbfTable::Translate(std::string_view text, bool toTable) {
  if (OnTranslate) return OnTranslate(*this, text, toTable);
  const int ansi = DbfGlobals().AnsiCodePage();
  if (FTranslationMode == tmNoneNeeded) return std::string(text);
  return toTable ? TranslateString(ansi, FCodePage, text) : TranslateString(FCodePage, ansi, text);
}

// The conversion must be exact; any character the code page lacks raises EConvertError instead of
// being altered.
std::string TDbfTable::TextToTable(std::string_view utf8) const {
  std::optional<std::string> text = Utf8ToCodePageExact(FCodePage, utf8);
  if (!text)
    throw EConvertError(
        FormatMessage(kSTextNotInCodePage, {utf8, FTableName, std::to_string(FCodePage)}));
  return std::move(*text);
}

// Only kinds that hold code-page text are converted; other kinds pass through unchanged.
std::string TDbfTable::TextForField(const TField& field, std::string_view utf8) const {
  return IsCodePageText(field.DataType()) ? TextToTable(utf8) : std::string(utf8);
}

// Writes go to ActiveBuffer even in dsNewValue. The read-only check and validation both run before
// the image changes, and deFieldChange fires only after the write.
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

}  // namespace varkelo
