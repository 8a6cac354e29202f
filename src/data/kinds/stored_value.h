// A value as a table keeps it in text, found in a record without decoding:
// characters, the digits of a decimal number, a YYYYMMDD day, a logical
// letter. A table's reader of many records says which of these its stored
// bytes hold; the field kinds' forms (field_kind_traits.h) give the text of
// it or leave the value to the decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/date_time.h"

namespace varkelo {

// The parts of a decimal number as a table stores it ("  -012.500"): the
// sign, the digits before the point and those after it.
struct TStoredDigits {
  bool Negative = false;
  // Digits before the point, leading zeros kept; after it, trailing zeros kept.
  std::string_view Whole;
  std::string_view Fraction;
  // A "+" came before the digits.
  bool Plus = false;
  // The text has a point.
  bool Point = false;
};

enum TStoredShape : std::uint8_t {
  // Blanks, or a logical never set: no value.
  ssBlank,
  ssText,
  ssDigits,
  // The "*" fill of a number too wide for its field: no value is known.
  ssFilled,
  ssDay,
  ssLogical,
};

struct TStoredValue {
  TStoredShape Shape = ssBlank;
  // ssText: the characters, without the padding and up to a zero byte;
  // ssDay: the eight digits.
  std::string_view Text;
  TStoredDigits Digits;
  // Numbers: the digits are the value itself (dBase N), not the print of a
  // binary float (F); Scale places after the point.
  bool Exact = false;
  std::int32_t Scale = 0;
  TDateParts Day;
  bool Logical = false;
};

// Optional blanks, an optional sign, digits with at most one point, optional
// blanks, and at least one digit; none for any other text.
std::optional<TStoredDigits> SplitStoredDigits(std::string_view text);

// A stored number: blanks, the "*" fill or digits; none for any other text.
std::optional<TStoredValue> StoredNumber(std::string_view text, bool exact, std::int32_t scale);

inline std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

inline std::string_view WithoutTrailingZeros(std::string_view digits) {
  while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
  return digits;
}

}  // namespace varkelo
