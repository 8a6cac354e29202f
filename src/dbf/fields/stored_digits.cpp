// Splitting a stored decimal number into its parts.
#include "dbf/fields/stored_digits.h"

#include <algorithm>

namespace varkelo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<TStoredDigits> SplitStoredDigits(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  TStoredDigits digits;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    digits.Negative = text.front() == '-';
    digits.Plus = text.front() == '+';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  digits.Point = point != std::string_view::npos;
  digits.Whole = text.substr(0, point);
  digits.Fraction = digits.Point ? text.substr(point + 1) : std::string_view();
  if (digits.Whole.empty() && digits.Fraction.empty()) return std::nullopt;
  if (!std::all_of(digits.Whole.begin(), digits.Whole.end(), IsDigit) ||
      !std::all_of(digits.Fraction.begin(), digits.Fraction.end(), IsDigit))
    return std::nullopt;
  return digits;
}

}  // namespace varkelo
