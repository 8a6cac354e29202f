// One row per field kind (TFieldType): how its value is laid out in a field
// buffer, how long its text form can grow, whether it is text in the
// table's code page, and its two forms: the wizard's text form and the
// typed form (plain_forms.h, typed_forms.h), each of a native value and of
// a value as a table stores it. The field objects, the readers of many
// records, the destination script and the record export read this table,
// so a kind lives in one row. The destination column each server family
// gives a kind is the family table's (sql/families/server_family.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "data/kinds/field_type.h"
#include "data/kinds/text_form.h"

namespace varkelo {

// The native value layouts exchanged with a dataset (see data/field.h).
enum TValueLayout : std::uint8_t {
  vlNone,
  vlText,
  vlInt16,
  vlUInt16,
  vlInt32,
  vlInt64,
  vlBoolean,
  vlDouble,
  // int64 amount x 10 000
  vlScaledAmount,
  // int32 day number, 1 = 1 Jan 0001
  vlDayNumber,
  // int32 milliseconds of the day
  vlTimeOfDay,
  vlDateTime,
  vlBytes,
  vlVarBytes,
  // Contents through a blob stream: text in the table's code page, or bytes.
  vlTextBlob,
  vlBinaryBlob,
};

// How long the kind's text form can be.
enum TTextWidthRule : std::uint8_t {
  twFieldSize,
  twFixed,
  twShortDate,
  twLongTime,
  twDateAndTime,
  twUnbounded,
};

struct TFieldKindTraits {
  TFieldType Kind;
  TValueLayout Layout;
  TTextWidthRule WidthRule;
  // The longest text form for twFixed.
  std::int32_t FixedWidth;
  // The text is in the table's code page (character and memo kinds); the
  // text of every other kind is UTF-8 or ASCII.
  bool CodePageText;
  TTextForm Plain;
  TTextForm Typed;

  const TTextForm& Form(TValueForm form) const { return form == vfPlain ? Plain : Typed; }
};

const TFieldKindTraits& FieldKindTraits(TFieldType type);

inline TValueLayout ValueLayout(TFieldType type) {
  return FieldKindTraits(type).Layout;
}

// The one answer to "is this kind's text in the table's code page": for the
// window's grid, the command-line edits, the dump and the run alike.
inline bool IsCodePageText(TFieldType type) {
  return FieldKindTraits(type).CodePageText;
}

// The value is bytes, not text.
inline bool IsBinaryLayout(TValueLayout layout) {
  return layout == vlBytes || layout == vlVarBytes || layout == vlBinaryBlob;
}

}  // namespace varkelo
