// Planning the fields of a table's record images and reading their values.
#include "dbf/record_values.h"

#include <algorithm>

#include "data/kinds/field_kind_traits.h"
#include "data/stream.h"

namespace varkelo {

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
                    .Offset = 0,
                    .Width = 0,
                    .HasNullBit = false,
                    .Blob = IsBlobKind(kind.Kind),
                    .BlobKind = kind.Layout == vlBinaryBlob ? ckBinary : ckText};
    if (def != nullptr) {
      plan.HasNullBit = nullFlags && def->NullPosition() >= 0;
      plan.Offset = static_cast<std::size_t>(std::max(def->Offset(), 0));
      plan.Width = static_cast<std::size_t>(std::max(def->ReadWidth(), 0));
      if (def->Traits() != nullptr &&
          plan.Offset + plan.Width <= static_cast<std::size_t>(FFile.RecordSize()))
        plan.Reader = def->Traits()->ReadStored;
    }
    FFields.push_back(plan);
    // Text and bytes need their size, a terminating zero or a 2-byte length.
    const std::int32_t size = std::max(field.Size(), def != nullptr ? def->Size() : 0);
    valueSize = std::max(valueSize, static_cast<std::size_t>(std::max(size, 0)) + 3);
  }
  FValue.assign(valueSize, '\0');
}

TValueText TDbfRecordValues::Value(std::size_t index) {
  const TFieldPlan& field = FFields[index];
  if (field.Def == nullptr || FImage.empty()) return field.Form->None;
  if (field.HasNullBit && FFile.IsNullFlagSet(FImage, field.Def->NullPosition()))
    return field.Form->None;
  if (field.Reader != nullptr) {
    const std::string_view bytes(reinterpret_cast<const char*>(FImage.data()) + field.Offset,
                                 field.Width);
    TStoredValue stored;
    if (field.Reader(bytes, field.Def->Size(), field.Def->Precision(), stored))
      if (const std::optional<TValueText> text = field.Form->Stored(stored, FContext, FScratch))
        return *text;
  }
  return field.Blob ? BlobContents(field) : Decoded(field);
}

TValueText TDbfRecordValues::Decoded(const TFieldPlan& field) {
  if (!FFile.GetFieldDataFromDef(*field.Def, field.Field->DataType(), FImage, FValue.data()))
    return field.Form->None;
  return field.Form->Native(FValue.data(), field.Field->Size(), FContext, FScratch);
}

TValueText TDbfRecordValues::BlobContents(const TFieldPlan& field) {
  if (!FFile.GetFieldDataFromDef(*field.Def, field.Field->DataType(), FImage, nullptr))
    return field.Form->None;
  FScratch.clear();
  if (TBlobStreamRef stream = FTable.CreateBlobStream(*field.Field, bmRead)) {
    // A memory stream's bytes are copied once, not read through the stream.
    if (const auto* memory = dynamic_cast<const TMemoryStream*>(stream.Get()))
      FScratch.append(memory->Data());
    else
      FScratch = stream->ReadAll();
  }
  return {field.BlobKind, FScratch};
}

}  // namespace varkelo
