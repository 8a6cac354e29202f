// A field's value as text in one of its forms, and what that text is. The
// field kinds' forms (field_kind_traits.h) make it; the writers of rows
// (the copy run, the record export) spell it in their syntax.
#pragma once

#include <cstdint>
#include <string_view>

namespace varkelo {

// The forms a value is read in: the wizard's text forms (TField::AsString),
// or the typed forms, one canonical text per value
// (data/kinds/canonical_text.h), which the typed columns and the dump take.
enum TValueForm : std::uint8_t { vfPlain, vfTyped };

enum TCanonicalKind : std::uint8_t {
  ckNull,
  // Text: in the table's code page for the kinds whose text is
  // (IsCodePageText), UTF-8 or ASCII otherwise. Every text form is this.
  ckText,
  ckNumber,
  // "NaN", "Infinity" or "-Infinity": a double that is no number.
  ckNotANumber,
  ckBoolean,
  ckDate,
  ckTime,
  ckDateTime,
  ckBinary,
};

struct TValueText {
  TCanonicalKind Kind = ckNull;
  std::string_view Text;
};

}  // namespace varkelo
