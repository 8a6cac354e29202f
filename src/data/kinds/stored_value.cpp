// Splitting a stored decimal number into its parts.
#include "data/kinds/stored_value.h"

namespace varkelo {

namespace {

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

}  // namespace

bool SplitStoredDigits(std::string_view text, TStoredDigits& digits) {
  // One pass: blanks, a sign, digits, a point, digits, blanks.
  const char* end = text.data() + text.size();
  const char* p = SkipStoredBlanks(text.data(), end);
  while (end > p && end[-1] == ' ') --end;
  digits.Negative = digits.Plus = digits.Point = false;
  if (p < end && (*p == '-' || *p == '+')) {
    digits.Negative = *p == '-';
    digits.Plus = *p == '+';
    ++p;
  }
  const char* whole = p;
  while (p < end && IsDigit(*p)) ++p;
  digits.Whole = std::string_view(whole, static_cast<std::size_t>(p - whole));
  digits.Fraction = {};
  if (p < end && *p == '.') {
    digits.Point = true;
    const char* fraction = ++p;
    while (p < end && IsDigit(*p)) ++p;
    digits.Fraction = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
  }
  return p == end && !(digits.Whole.empty() && digits.Fraction.empty());
}

bool IsBlankText(std::string_view text) {
  return SkipStoredBlanks(text.data(), text.data() + text.size()) == text.data() + text.size();
}

}  // namespace varkelo
