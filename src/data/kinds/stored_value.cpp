// Splitting a stored decimal number into its parts.
#include "data/kinds/stored_value.h"

#include <cstring>

namespace varkelo {

namespace {

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// Blanks before a right-aligned number, eight at a time.
const char* SkipBlanks(const char* p, const char* end) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::uint64_t word = 0;
  while (end - p >= 8 && (std::memcpy(&word, p, 8), word == kEightBlanks)) p += 8;
  while (p < end && *p == ' ') ++p;
  return p;
}

bool IsBlank(std::string_view text) {
  return SkipBlanks(text.data(), text.data() + text.size()) == text.data() + text.size();
}

// dBase fills a field with "*" when the value does not fit it.
bool IsFilled(std::string_view text) {
  return text.find('*') != std::string_view::npos &&
         text.find_first_not_of("*. ") == std::string_view::npos;
}

}  // namespace

std::optional<TStoredDigits> SplitStoredDigits(std::string_view text) {
  // One pass: blanks, a sign, digits, a point, digits, blanks.
  const char* end = text.data() + text.size();
  const char* p = SkipBlanks(text.data(), end);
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

std::optional<TStoredValue> StoredNumber(std::string_view text, bool exact, std::int32_t scale) {
  TStoredValue value;
  value.Exact = exact;
  value.Scale = scale;
  if (const std::optional<TStoredDigits> digits = SplitStoredDigits(text)) {
    value.Shape = ssDigits;
    value.Digits = *digits;
  } else if (IsBlank(text)) {
    value.Shape = ssBlank;
  } else if (IsFilled(text)) {
    value.Shape = ssFilled;
  } else {
    return std::nullopt;
  }
  value.Text = text;
  return value;
}

}  // namespace varkelo
