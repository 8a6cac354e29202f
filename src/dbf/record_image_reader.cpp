// Planning the fields of a table's record images and reading their values.
#include "dbf/record_image_reader.h"

#include <algorithm>

#include "data/kinds/field_kind_traits.h"
#include "data/stream.h"
#include "dbf/fields/stored_value.h"

namespace varkelo {

TRecordImageReader::TRecordImageReader(TDbfTable& table) : FTable(table) {
  const bool nullFlags = table.DbfFile() != nullptr && table.DbfFile()->NullField() != nullptr;
  // The decoding buffer is at least 16 bytes, and the widest field's size plus 3: a field of size
  // 254 needs 257.
  std::size_t valueSize = 16;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& field = table.Fields()[i];
    const TDbfFieldDef* def = table.DbfFieldDef(i);
    TImageField plan{};
    plan.Field = &field;
    plan.Def = def;
    plan.Type = field.DataType();
    // A field the file does not hold gets layout vlNone, which Canonical answers as null.
    plan.Layout = def != nullptr ? ValueLayout(plan.Type) : vlNone;
    plan.CodePageText = IsCodePageText(plan.Type);
    plan.HasNullBit = nullFlags && def != nullptr && def->NullPosition() >= 0;
    plan.Stored = def != nullptr ? StoredFormOf(*def, plan.Type) : sfNone;
    if (plan.Stored != sfNone) {
      plan.Offset = static_cast<std::size_t>(std::max(def->Offset(), 0));
      plan.Width = static_cast<std::size_t>(std::max(def->ReadWidth(), 0));
      // The stored shortcut is dropped for a field whose bytes would reach past the record, so
      // StoredBytes never reads outside the image.
      if (plan.Offset + plan.Width > static_cast<std::size_t>(table.DbfFile()->RecordSize()))
        plan.Stored = sfNone;
    }
    FFields.push_back(plan);
    // Text and bytes need their size, a terminating zero or a 2-byte length.
    const std::int32_t size = std::max(field.Size(), def != nullptr ? def->Size() : 0);
    valueSize = std::max(valueSize, static_cast<std::size_t>(std::max(size, 0)) + 3);
  }
  FValue.assign(valueSize, '\0');
}

TCanonicalKind TRecordImageReader::Canonical(const TImageField& field,
                                             std::span<const std::uint8_t> image,
                                             std::string_view& view) {
  view = {};
  if (field.Layout == vlNone || image.empty()) return ckNull;
  const TDbfFile& file = *FTable.DbfFile();
  // Presence is asked first, without a destination, because only then is a set null bit seen.
  if (field.HasNullBit && !file.GetFieldDataFromDef(*field.Def, field.Type, image, nullptr))
    return ckNull;
  if (field.Stored != sfNone) {
    // The stored form may decline the bytes, and the value is then decoded below instead.
    if (const auto value =
            ReadStoredValue(field.Stored, field.StoredBytes(image), *field.Def, FCanonical)) {
      view = value->Text;
      return value->Kind;
    }
  }
  // FCanonical was handed to the shortcut, so it is cleared before the decoded value goes in.
  FCanonical.clear();
  const bool blob = field.Layout == vlTextBlob || field.Layout == vlBinaryBlob;
  // Blob kinds only answer presence; their contents come through a stream.
  if (!file.GetFieldDataFromDef(*field.Def, field.Type, image, blob ? nullptr : FValue.data()))
    return ckNull;
  TCanonicalKind kind = field.Layout == vlTextBlob ? ckText : ckBinary;
  if (!blob) {
    kind = AppendCanonicalValue(field.Layout, FValue.data(), field.Field->Size(), FCanonical);
  } else if (TBlobStreamRef stream = FTable.CreateBlobStream(*field.Field, bmRead)) {
    const auto* memory = dynamic_cast<const TMemoryStream*>(stream.Get());
    if (memory != nullptr)
      FCanonical.append(memory->Data());
    else
      FCanonical = stream->ReadAll();
  }
  // The view points into FCanonical, so the next call overwrites it.
  view = FCanonical;
  return kind;
}

TCanonicalKind TRecordImageReader::AppendDecoded(const TImageField& field,
                                                 std::span<const std::uint8_t> image,
                                                 std::string& out) {
  // Unlike Canonical, this takes no stored shortcut and appends to the caller's string, leaving
  // FCanonical untouched.
  if (image.empty() ||
      !FTable.DbfFile()->GetFieldDataFromDef(*field.Def, field.Type, image, FValue.data()))
    return ckNull;
  return AppendCanonicalValue(field.Layout, FValue.data(), field.Field->Size(), out);
}

}  // namespace varkelo
