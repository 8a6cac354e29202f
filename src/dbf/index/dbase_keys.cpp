/*
 * Produces the dBase number keys and orders them. DecimalKey packs a double's fixed-point digits
 * into the 12-byte decimal form, and CompareDecimalKeys orders such keys by sign, then exponent
 * byte, then digits. DoubleKey and DoubleOfKey move a double to and from its 8 bytes, and
 * CompareDoubleKeys orders those keys by the decoded value.
 */
#include "dbf/index/dbase_keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace varkelo {

namespace {

constexpr int kExponentBias = 0x34;
constexpr std::size_t kDigitBytes = 10;
constexpr std::uint8_t kNegative = 0x80;

// True when every digit byte after the first two is 0, whatever the sign bit holds; the caller has
// already checked that the key is at least 12 bytes.
bool IsZeroDecimal(std::string_view key) {
  return std::all_of(key.begin() + 2, key.end(), [](char c) { return c == 0; });
}

}  // namespace

std::string DecimalKey(double value) {
  std::string key(kDecimalKeyLength, '\0');
  // Zero and non-finite values get one key whose digit bytes are all 0, so CompareDecimalKeys
  // ranks them all as zero.
  if (!std::isfinite(value) || value == 0) {
    key[0] = static_cast<char>(kExponentBias);
    key[1] = 4;
    return key;
  }
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, 10);
  if (error != std::errc()) return key;
  const std::string_view fixed(text, static_cast<std::size_t>(end - text));
  const std::size_t point = fixed.find('.');
  std::string digits(fixed.substr(0, point));
  digits += fixed.substr(point + 1);
  const std::size_t first = digits.find_first_not_of('0');
  // For -12.5 the text is "12.5000000000": the point is at 2 and the first nonzero digit at 0, so
  // the exponent is 2 and the digits are "125" once trailing zeros go. The key starts 0x36, 0x8C,
  // 0x12, 0x50. For 0.05 the exponent is 1 - 2 = -1.
  const int exponent = static_cast<int>(point) - static_cast<int>(first);
  digits = digits.substr(first);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Digits past the twentieth are dropped, not rounded.
  digits.resize(std::min(digits.size(), 2 * kDigitBytes));
  key[0] = static_cast<char>(std::clamp(kExponentBias + exponent, 0, 255));
  key[1] = static_cast<char>((digits.size() << 2) | (value < 0 ? kNegative : 0));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto nibble = static_cast<std::uint8_t>(digits[i] - '0');
    auto& byte = reinterpret_cast<std::uint8_t&>(key[2 + i / 2]);
    byte = static_cast<std::uint8_t>(byte | (i % 2 == 0 ? nibble << 4 : nibble));
  }
  return key;
}

int CompareDecimalKeys(std::string_view a, std::string_view b) {
  if (a.size() < kDecimalKeyLength || b.size() < kDecimalKeyLength) return a.compare(b);
  auto sign = [](std::string_view k) {
    if (IsZeroDecimal(k)) return 0;
    return (static_cast<std::uint8_t>(k[1]) & kNegative) != 0 ? -1 : 1;
  };
  const int sa = sign(a);
  const int sb = sign(b);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  // The first digit is never 0, so a larger exponent byte means a larger magnitude. Equal
  // exponents fall to the digit bytes, high nibble first, with unused nibbles 0.
  int c = static_cast<std::uint8_t>(a[0]) - static_cast<std::uint8_t>(b[0]);
  if (c == 0) c = std::memcmp(a.data() + 2, b.data() + 2, kDigitBytes);
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  // Among negatives, the larger magnitude sorts first.
  return sa < 0 ? -c : c;
}

std::string DoubleKey(double value) {
  std::string key(kDoubleKeyLength, '\0');
  std::uint64_t bits = 0;
  // Bytes go low first whatever the host's byte order, and DoubleOfKey reverses this.
  std::memcpy(&bits, &value, sizeof bits);
  for (std::size_t i = 0; i < kDoubleKeyLength; ++i)
    key[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return key;
}

double DoubleOfKey(std::string_view key) {
  if (key.size() < kDoubleKeyLength) return 0;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kDoubleKeyLength; ++i)
    bits |= std::uint64_t{static_cast<std::uint8_t>(key[i])} << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int CompareDoubleKeys(std::string_view a, std::string_view b) {
  const double x = DoubleOfKey(a);
  const double y = DoubleOfKey(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace varkelo
