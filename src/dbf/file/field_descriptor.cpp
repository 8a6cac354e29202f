/*
 * Turns one raw field descriptor into a TFieldDescriptor, picking the dBase 7 or the shorter
 * layout by version and reading the extra bytes only dBase 7 and Visual FoxPro keep.
 */
#include "dbf/file/field_descriptor.h"

#include <algorithm>
#include <string_view>

#include "codepage/ascii_letters.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/field_type_traits.h"
#include "dbf/file/dbf_header_layout.h"

namespace varkelo {

TFieldDescriptor DecodeFieldDescriptor(std::span<const std::uint8_t> bytes, TXBaseVersion version,
                                       int codePage, bool clipperLengths) {
  const bool dbase7 = version == xBaseVII;
  const TDescriptorLayout& layout = dbase7 ? kDBase7DescriptorLayout : kDescriptorLayout;
  TFieldDescriptor field;
  const auto* nameBytes = reinterpret_cast<const char*>(bytes.data());
  // The name stops at the first zero byte or at the layout's width, whichever comes first.
  field.Name = UpperCaseAsciiLetters(
      codePage,
      std::string_view(nameBytes,
                       std::find(nameBytes, nameBytes + layout.NameWidth, '\0') - nameBytes));
  field.Type = bytes[layout.TypeAt];
  field.Length = bytes[layout.LengthAt];
  field.Decimals = bytes[layout.DecimalsAt];
  const std::uint8_t letter = NormaliseFieldLetter(field.Type);
  if (dbase7) {
    field.AutoInc = LoadU32LE(&bytes[kDBase7AutoIncAt]);
    field.AutoIncrements = letter == '+';
  } else if (version == xVisualFoxPro) {
    const std::uint8_t flags = bytes[kFoxProFlagsAt];
    if ((flags & 0x0C) != 0) {
      field.AutoInc = bytes[kFoxProAutoIncAt];
      field.AutoIncrements = true;
    }
    // The hidden _NULLFLAGS field is never marked nullable or given a length bit of its own.
    const bool nullFlags = field.Name == kNullFlagsName;
    field.Nullable = (flags & 0x02) != 0 && !nullFlags;
    field.System = (flags & 0x01) != 0;
    field.Binary = (flags & 0x04) != 0;
    field.HasLengthBit = (letter == 'Q' || letter == 'V') && !nullFlags;
  }
  // Here the decimal byte is the length's high byte: a length byte of 44 with a decimal byte of 1
  // gives 44 + 256 = 300 and no decimals.
  if (letter == 'C' && (IsFoxKind(version) || clipperLengths)) {
    field.Length += field.Decimals * 256;
    field.Decimals = 0;
    field.ClipperCharacter = clipperLengths;
  }
  return field;
}

}  // namespace varkelo
