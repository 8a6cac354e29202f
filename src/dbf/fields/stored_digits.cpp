// Splitting a stored decimal number into its parts.
#include "dbf/fields/stored_digits.h"

namespace varkelo {

namespace {

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

}  // namespace

std::optional<TStoredDigits> SplitStoredDigits(std::string_view text) {
  // One pass: blanks, a sign, digits, a point, digits, blanks.
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  TStoredDigits digits;
  if (p < end && (*p == '-' || *p == '+')) {
    digits.Negative = *p == '-';
    digits.Plus = *p == '+';
    ++p;
  }
  const char* whole = p;
  while (p < end && IsDigit(*p)) ++p;
  digits.Whole = std::string_view(whole, static_cast<std::size_t>(p - whole));
  if (p < end && *p == '.') {
    digits.Point = true;
    const char* fraction = ++p;
    while (p < end && IsDigit(*p)) ++p;
    digits.Fraction = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
  }
  if (p != end || (digits.Whole.empty() && digits.Fraction.empty())) return std::nullopt;
  return digits;
}

}  // namespace varkelo
