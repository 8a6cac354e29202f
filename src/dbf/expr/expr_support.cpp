/*
 * Holds the helpers the expression operations call. Whole-number add, subtract, multiply and
 * divide run in the unsigned type and convert back, so overflow wraps instead of being undefined.
 * It also gives an exact comparison of an int64 with a double, the STR and DTOS texts appended to
 * a caller's string, code-page letter case, and text comparison with its star-pattern form. No
 * function keeps state; each works only on its arguments.
 */
#include "dbf/expr/expr_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/same_text.h"

namespace varkelo {

namespace {

template <typename T>
using TUnsignedOf = std::make_unsigned_t<T>;

template <typename T>
T FromUnsigned(TUnsignedOf<T> value) {
  // Two's complement conversion, defined since C++20.
  return static_cast<T>(value);
}

// Zero divisors give 0 before any division. A divisor of -1 negates through the unsigned type,
// because the smallest value divided by -1 has no signed result: for int32, -2147483648 / -1 gives
// -2147483648. Other divisors use the built-in division, which truncates toward zero: -7 / 2 is
// -3.
template <typename T>
T Divide(T a, T b) {
  if (b == 0) return 0;
  if (b == -1)
    return FromUnsigned<T>(static_cast<TUnsignedOf<T>>(0) - static_cast<TUnsignedOf<T>>(a));
  return a / b;
}

void AppendDigits(std::string& out, std::uint64_t magnitude) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, magnitude).ptr);
}

}  // namespace

// The addition runs on unsigned values, where overflow is defined, and converts back: 2147483647 +
// 1 gives -2147483648.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return FromUnsigned<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return FromUnsigned<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return FromUnsigned<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t SafeDiv(std::int32_t a, std::int32_t b) {
  return Divide(a, b);
}
std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
  return FromUnsigned<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
  return FromUnsigned<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t WrapMul(std::int64_t a, std::int64_t b) {
  return FromUnsigned<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
std::int64_t SafeDiv(std::int64_t a, std::int64_t b) {
  return Divide(a, b);
}

std::partial_ordering CompareExact(std::int64_t a, double b) {
  if (std::isnan(b)) return std::partial_ordering::unordered;
  constexpr double kTwo63 = 9223372036854775808.0;
  if (b >= kTwo63) return std::partial_ordering::less;
  if (b < -kTwo63) return std::partial_ordering::greater;
  const double whole = std::trunc(b);
  const auto bWhole = static_cast<std::int64_t>(whole);
  if (a != bWhole) return a < bWhole ? std::partial_ordering::less : std::partial_ordering::greater;
  const double fraction = b - whole;
  if (fraction > 0) return std::partial_ordering::less;
  if (fraction < 0) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

// Places are clamped to 0..30, so the fixed form of a whole part below 10^18 stays far inside the
// 400-byte buffer. Infinities and NaN take the scientific branch. The text is cut on the right
// without rounding again: STR(3.14159, 8, 2) gives "    3.14", and width 3 gives "3.1".
void AppendFloatStr(std::string& out, double value, int width, bool hasWidth, int decimals) {
  constexpr int kDefaultWidth = 18;
  constexpr double kFixedLimit = 1e18;
  const int places = std::clamp(decimals, 0, 30);
  char text[400];
  std::to_chars_result written{};
  // Beyond 18 significant digits of whole part the fixed form turns scientific.
  if (std::isfinite(value) && std::fabs(value) < kFixedLimit)
    written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
  else
    written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17);
  std::string_view digits(text, static_cast<std::size_t>(written.ptr - text));
  const auto limit =
      static_cast<std::size_t>(std::clamp(hasWidth ? width : kDefaultWidth, 0, kMaxTextWidth));
  if (digits.size() > limit) digits = digits.substr(0, limit);
  if (hasWidth && digits.size() < limit) out.append(limit - digits.size(), ' ');
  out.append(digits);
}

// The magnitude comes from unsigned subtraction, so the smallest int64 has one too. With a width,
// extra digits are dropped from the left, and the sign replaces the top digit when no room is
// left. So -12345 at width 4 keeps "2345", then "345", giving "-345", and -42 at width 8 gives
// five spaces and "-42".
void AppendIntegerStr(std::string& out, std::int64_t value, int width, bool hasWidth,
                      int decimals) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (!hasWidth) {
    if (negative) out += '-';
    AppendDigits(out, magnitude);
  } else if (width > 0) {
    std::string digits;
    AppendDigits(digits, magnitude);
    const auto room = static_cast<std::size_t>(std::min(width, kMaxTextWidth));
    if (digits.size() > room) digits.erase(0, digits.size() - room);
    if (negative) {
      if (digits.size() == room) digits.erase(0, 1);
      digits.insert(digits.begin(), '-');
    }
    out.append(room - digits.size(), ' ');
    out += digits;
  }
  // The zeros are still added when the width wrote nothing, and they are capped at 64: STR(7, 4,
  // 2) gives "   7.00".
  if (decimals > 0) {
    out += '.';
    out.append(static_cast<std::size_t>(std::min(decimals, 64)), '0');
  }
}

// Clamping the year to 0..9999 keeps yyyymmdd within eight digits, and shorter numbers get leading
// zeros: year 999, March 7 gives 9990307, written "09990307".
void AppendDateStr(std::string& out, TDateTime value) {
  const TDateParts parts = DecodeDate(value);
  char text[16];
  const int year = std::clamp(parts.Year, 0, 9999);
  const int number = year * 10000 + parts.Month * 100 + parts.Day;
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  const auto length = static_cast<std::size_t>(end - text);
  if (length < 8) out.append(8 - length, '0');
  out.append(text, length);
}

char AnsiUpper1252(char c) {
  return AnsiUpperChar(c);
}

// Adds 32 to A–Z and to 0xC0–0xDE other than 0xD7, maps four more bytes by the listed pairs, and
// returns all other bytes unchanged.
char AnsiLower1252(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  switch (u) {
    case 0x8A:
      return static_cast<char>(0x9A);
    case 0x8C:
      return static_cast<char>(0x9C);
    case 0x8E:
      return static_cast<char>(0x9E);
    case 0x9F:
      return static_cast<char>(0xFF);
    default:
      return c;
  }
}

// Bytes compare as unsigned, and a text that is a prefix of the other is the smaller: "AB" against
// "ABC" gives -1, and "abc" against "ABD" case-insensitively gives -1 at the third byte.
int CompareTexts(std::string_view a, std::string_view b, bool caseInsensitive) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = caseInsensitive ? AnsiUpper1252(a[i]) : a[i];
    const char y = caseInsensitive ? AnsiUpper1252(b[i]) : b[i];
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A trailing star counts only when a byte remains besides a leading one, so "*" alone is a leading
// star with an empty suffix and matches every text. "*ell*" finds "ell" anywhere in "Hello", "He*"
// checks the first two bytes, and a star elsewhere is compared as an ordinary byte.
bool MatchesPattern(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  const bool leading = !pattern.empty() && pattern.front() == '*';
  const bool trailing = pattern.size() > (leading ? 1u : 0u) && pattern.back() == '*';
  std::string_view inner = pattern;
  if (leading) inner.remove_prefix(1);
  if (trailing) inner.remove_suffix(1);
  const auto same = [caseInsensitive](std::string_view a, std::string_view b) {
    return CompareTexts(a, b, caseInsensitive) == 0;
  };
  if (leading && trailing) {
    if (inner.size() > text.size()) return false;
    for (std::size_t at = 0; at + inner.size() <= text.size(); ++at)
      if (same(text.substr(at, inner.size()), inner)) return true;
    return false;
  }
  if (leading)
    return text.size() >= inner.size() && same(text.substr(text.size() - inner.size()), inner);
  if (trailing) return text.size() >= inner.size() && same(text.substr(0, inner.size()), inner);
  return same(text, pattern);
}

}  // namespace varkelo
