// Values taken straight from their stored text, for readers of many records
// (the record export, the copy run): character text, decimal numbers,
// YYYYMMDD dates and logicals, the forms the field type table marks. Each gives the canonical form
// of data/canonical_value.h or declines, and the field's own reading then decides, so both ways
// give the same value (a test holds them against each other over tables of every field kind).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "data/canonical_value.h"
#include "dbf/fields/field_def.h"

namespace varkelo {

// The form a field's value may be taken from when read as `kind`; sfNone
// when only the decoding reads it.
TStoredForm StoredFormOf(const TDbfFieldDef& def, TFieldType kind);

struct TStoredValue {
  TCanonicalKind Kind;
  // The canonical form: inside the stored bytes (text) or in the scratch.
  std::string_view Text;
};

// The value of the stored bytes (the field's read width) in canonical form;
// nullopt when the decoding must read it. `def` gives the field's size and
// scale; `scratch` holds forms that are not the stored bytes themselves.
// The same appended to `out`: nothing appended when it returns nullopt.
std::optional<TCanonicalKind> AppendStoredValue(TStoredForm form, std::string_view stored,
                                                const TDbfFieldDef& def, std::string& out);

// The day of stored YYYYMMDD digits; none for any other text or no real day.
std::optional<TDateParts> StoredDate(std::string_view stored);
// A stored logical: none for blanks and "?" (never set); T, t, Y and y are
// true, any other byte false.
std::optional<bool> StoredLogical(std::string_view stored);

std::optional<TStoredValue> ReadStoredValue(TStoredForm form, std::string_view stored,
                                            const TDbfFieldDef& def, std::string& scratch);

}  // namespace varkelo
