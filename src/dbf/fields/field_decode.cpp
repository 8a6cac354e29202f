/*
 * Decodes one field of a record image in a fixed order. First come the Visual FoxPro null flags,
 * then a bounds check of the field inside the record. Last, the field's bytes are handed to the
 * Decode of its definition's type traits as a TFieldValueSource.
 */
#include "dbf/fields/field_decode.h"

namespace varkelo {

bool IsNullFlagSet(std::span<const std::uint8_t> record, const TDbfFieldDef* nullField,
                   std::int32_t position) {
  if (nullField == nullptr || position < 0) return false;
  // Bits are counted from the least significant bit of each byte. Position 10 is bit 2 of the null
  // field's byte 1.
  const std::int64_t byteIndex = position / 8;
  // The byte must lie both inside the null field's stored length and inside the record.
  if (byteIndex >= nullField->StoredLength()) return false;
  const std::int64_t at = nullField->Offset() + byteIndex;
  if (at < 0 || at >= static_cast<std::int64_t>(record.size())) return false;
  return (record[static_cast<std::size_t>(at)] >> (position % 8) & 1) != 0;
}

bool GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                         std::span<const std::uint8_t> record, void* dest, bool nativeFormat,
                         const TRecordDecodeContext& context) {
  if (record.empty() || def.Traits() == nullptr) return false;
  bool nullBitSet = false;
  bool lengthBitSet = false;
  if (context.NullField != nullptr) {
    nullBitSet = IsNullFlagSet(record, context.NullField, def.NullPosition());
    // A set null bit means no value, also when a destination is given: the
    // stored bytes of a null integer are zeros, and reading them would turn
    // NULL into 0.
    if (nullBitSet) return false;
    // When there is no destination and the field can be null, a clear null bit alone answers that
    // a value is present.
    if (dest == nullptr && def.NullPosition() >= 0) return true;
    // This bit tells DecodeVarLength that the field's last byte holds the used length.
    lengthBitSet = IsNullFlagSet(record, context.NullField, def.VarLengthPosition());
  }
  const std::int64_t offset = def.Offset();
  const std::int64_t width = def.ReadWidth();
  // Offset 0 holds the deletion flag, so a field must start at 1 or later.
  if (offset < 1 || width < 0 || offset + width > static_cast<std::int64_t>(record.size()))
    return false;
  const TFieldValueSource source{
      record.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)),
      def.GetDbfVersion(),
      context.DateTimeHandling,
      def.Size(),
      nullBitSet,
      lengthBitSet};
  return def.Traits()->Decode(source, TFieldValueRequest{kind, dest, nativeFormat});
}

}  // namespace varkelo
