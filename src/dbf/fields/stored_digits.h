// The parts of a decimal number as a table stores it ("  -012.500"): the
// sign, the digits before the point and those after it, blanks around the
// whole dropped. Both readers of stored numbers split them so: the canonical
// forms (stored_value.h) and the text forms (stored_text_form.h).
#pragma once

#include <optional>
#include <string_view>

namespace varkelo {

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

// Optional blanks, an optional sign, digits with at most one point, optional
// blanks, and at least one digit; none for any other text.
std::optional<TStoredDigits> SplitStoredDigits(std::string_view text);

inline std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

inline std::string_view WithoutTrailingZeros(std::string_view digits) {
  while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
  return digits;
}

}  // namespace varkelo
