// Planning the fields of a table's record images and reading their values.
#include "dbf/record_values.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>

#include "data/kinds/field_kind_traits.h"
#include "data/kinds/messages.h"
#include "data/stream.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/stored_text.h"

namespace varkelo {

namespace {

// Formatted with the memo file's name first, then the field's name.
constexpr std::string_view kMemoPastEnd =
    "The memo file \"%s\" ends before a memo of field \"%s\": the memo file is missing or "
    "was replaced by an empty one.";

}  // namespace

TDbfRecordValues::TDbfRecordValues(TDbfTable& table, TValueForm form)
    : FTable(table),
      FFile(*table.DbfFile()),
      FShortDate(form == vfPlain
                     ? TDateForm::Of(table.FormatSettings().ShortDateFormat, table.FormatSettings())
                     : std::nullopt),
      FContext{table.FormatSettings(), FShortDate ? &*FShortDate : nullptr} {
  const bool nullFlags = FFile.NullField() != nullptr;
  std::size_t valueSize = 16;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& field = table.Fields()[i];
    const TDbfFieldDef* def = table.DbfFieldDef(i);
    const TFieldKindTraits& kind = FieldKindTraits(field.DataType());
    TFieldPlan plan{.Field = &field,
                    .Def = def,
                    .Form = &kind.Form(form),
                    .Reader = nullptr,
                    .Stored = nullptr,
                    .Offset = 0,
                    .Width = 0,
                    .Size = 0,
                    .Precision = 0,
                    .HasNullBit = false,
                    .Blob = IsBlobKind(kind.Kind),
                    .BlobKind = kind.Layout == vlBinaryBlob ? ckBinary : ckText,
                    .Logical = def != nullptr && def->NativeFieldType() == 'L'};
    if (def != nullptr) {
      plan.HasNullBit = nullFlags && def->NullPosition() >= 0;
      plan.Offset = static_cast<std::size_t>(std::max(def->Offset(), 0));
      plan.Width = static_cast<std::size_t>(std::max(def->ReadWidth(), 0));
      plan.Size = def->Size();
      plan.Precision = def->Precision();
      // The stored-text reader is taken only when the letter has one and the field's bytes lie
      // within the record. Otherwise Reader stays null and the value always goes through
      // ReadOtherwise.
      if (def->Traits() != nullptr && def->Traits()->ReadStored != nullptr &&
          plan.Offset + plan.Width <= static_cast<std::size_t>(FFile.RecordSize())) {
        plan.Reader = def->Traits()->ReadStored;
        plan.Stored = plan.Form->Stored;
      }
    }
    FFields.push_back(plan);
    // Text and bytes need their size, a terminating zero or a 2-byte length.
    const std::int32_t size = std::max(field.Size(), def != nullptr ? def->Size() : 0);
    valueSize = std::max(valueSize, static_cast<std::size_t>(std::max(size, 0)) + 3);
  }
  FValue.assign(valueSize, '\0');
  // One value and one scratch text per field, kept across Read calls so their buffers are reused.
  FValues.resize(FFields.size());
  FScratch.resize(FFields.size());
}

std::span<const TValueText> TDbfRecordValues::Read() {
  // The returned texts may point into this image and into FScratch, so they hold only until the
  // next Read.
  FImage = FTable.CurrentRecordImage();
  const char* const image = reinterpret_cast<const char*>(FImage.data());
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const TFieldPlan& field = FFields[i];
    // The fast way: the value straight from its stored text.
    if (field.Reader != nullptr && image != nullptr) {
      // The null bit is checked before the reader, which sees only the field's own bytes.
      if (field.HasNullBit && FFile.IsNullFlagSet(FImage, field.Def->NullPosition())) {
        FValues[i] = field.Form->None;
        continue;
      }
      if (field.Reader({image + field.Offset, field.Width}, field.Size, field.Precision, FStored)) {
        // A blank logical whose byte is not a known logical value is counted as unread, yet still
        // takes its blank form.
        if (field.Logical && FStored.Shape == ssBlank && field.Width > 0 &&
            ClassifyLogicalByte(image[field.Offset]) == lbUnknown)
          FTable.CountUnreadValue(static_cast<int>(i), TDbfTable::uvLogical);
        // The form may still decline what the reader found. Then, as when the reader fails, the
        // value is decoded.
        if (field.Stored(FStored, FContext, FScratch[i], FValues[i])) continue;
      }
    }
    ReadOtherwise(i, FScratch[i], FValues[i]);
  }
  return FValues;
}

void TDbfRecordValues::ReadOtherwise(std::size_t index, std::string& scratch, TValueText& out) {
  const TFieldPlan& field = FFields[index];
  // No definition, no image or a set null bit each give the form's None.
  if (field.Def == nullptr || FImage.empty() ||
      (field.HasNullBit && FFile.IsNullFlagSet(FImage, field.Def->NullPosition())))
    out = field.Form->None;
  else if (field.Blob)
    ReadBlob(index, scratch, out);
  else
    Decode(field, scratch, out);
}

void TDbfRecordValues::Decode(const TFieldPlan& field, std::string& scratch, TValueText& out) {
  if (!FFile.GetFieldDataFromDef(*field.Def, field.Field->DataType(), FImage, FValue.data())) {
    out = field.Form->None;
    return;
  }
  field.Form->Native(FValue.data(), field.Field->Size(), FContext, scratch, out);
  // Text and bytes are their own forms: kept apart from the buffer the next
  // field is decoded into.
  const char* const buffer = FValue.data();
  // std::less gives a total order for pointers into unrelated storage, which the built-in
  // operators do not. The text is copied only when it lies within FValue, as for text and bytes
  // fields.
  if (std::less_equal<>()(buffer, out.Text.data()) &&
      std::less<>()(out.Text.data(), buffer + FValue.size())) {
    scratch.assign(out.Text);
    out.Text = scratch;
  }
}

bool TDbfRecordValues::MemoThere(std::size_t index) {
  const TFieldPlan& field = FFields[index];
  const TMemoFile* memo = FFile.MemoFile();
  std::int32_t block = 0;
  // True lets the blob be read. That happens when missing memos count as empty, when there is no
  // memo file, when the block number cannot be read or is 0 or below, or when the file reaches the
  // block.
  if (FTable.MissingMemo() == mmEmpty || memo == nullptr ||
      !FFile.GetFieldDataFromDef(*field.Def, ftInteger, FImage, &block, false) || block <= 0 ||
      memo->HoldsBlock(block))
    return true;
  if (FTable.MissingMemo() == mmError)
    throw EDbfError(FormatMessage(kMemoPastEnd, {std::filesystem::path(FFile.FileName())
                                                     .replace_extension(FFile.GetMemoExt())
                                                     .filename()
                                                     .string(),
                                                 field.Field->FieldName()}));
  // Otherwise the miss is counted and the value reads as None.
  FTable.CountUnreadValue(static_cast<int>(index), TDbfTable::uvMemo);
  return false;
}

void TDbfRecordValues::ReadBlob(std::size_t index, std::string& scratch, TValueText& out) {
  const TFieldPlan& field = FFields[index];
  // Presence is asked without a destination first, so a set null bit gives None before the memo
  // file is consulted.
  if (!FFile.GetFieldDataFromDef(*field.Def, field.Field->DataType(), FImage, nullptr) ||
      !MemoThere(index)) {
    out = field.Form->None;
    return;
  }
  scratch.clear();
  if (TBlobStreamRef stream = FTable.CreateBlobStream(*field.Field, bmRead)) {
    // A memory stream's bytes are copied once, not read through the stream.
    if (const auto* memory = dynamic_cast<const TMemoryStream*>(stream.Get()))
      scratch.append(memory->Data());
    else
      scratch = stream->ReadAll();
  }
  // Without a stream the blob is empty text or bytes of the field's kind, not None.
  out = {field.BlobKind, scratch};
}

}  // namespace varkelo
