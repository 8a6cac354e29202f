// The fields of an open table read straight from its record images, for
// readers of many records (the record export, the copy run): for each field
// where its stored bytes lie and whether a stored-text shortcut
// (fields/stored_value.h) may read them, and its canonical value
// (data/canonical_value.h) decoded from the image where no shortcut does.
// Both ways give the field's own canonical value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/canonical_value.h"
#include "dbf/dbf_table.h"

namespace varkelo {

struct TImageField {
  TField* Field;
  // The table file's definition the value is decoded from; nullptr for a
  // field the file does not hold, which has no value.
  const TDbfFieldDef* Def;
  TFieldType Type;
  TValueLayout Layout;
  // Text of the kind is in the table's code page; other text is UTF-8.
  bool CodePageText;
  // Presence must be asked apart: a set null bit is only seen without a destination.
  bool HasNullBit;
  // Where the value can be taken from the stored text itself.
  TStoredForm Stored;
  std::size_t Offset;
  std::size_t Width;

  // The stored bytes of a field whose Stored form is not sfNone.
  std::string_view StoredBytes(std::span<const std::uint8_t> image) const {
    return {reinterpret_cast<const char*>(image.data()) + Offset, Width};
  }
};

class TRecordImageReader {
 public:
  explicit TRecordImageReader(TDbfTable& table);

  const std::vector<TImageField>& Fields() const { return FFields; }
  // The current record's image; empty when there is none.
  std::span<const std::uint8_t> Image() const { return FTable.CurrentRecordImage(); }

  // The field's canonical value in the image, in `view` (valid until the
  // next call): through its stored form when that reads it, else decoded.
  TCanonicalKind Canonical(const TImageField& field, std::span<const std::uint8_t> image,
                           std::string_view& view);
  // The canonical value of a number, boolean or amount layout appended
  // (nothing for none); the field's Layout must be one of them.
  TCanonicalKind AppendDecoded(const TImageField& field, std::span<const std::uint8_t> image,
                               std::string& out);

 private:
  TDbfTable& FTable;
  std::vector<TImageField> FFields;
  // Destination of the decoding, large enough for every field.
  std::vector<char> FValue;
  // Canonical forms that are not the stored bytes themselves.
  std::string FCanonical;
};

}  // namespace varkelo
