// The stored forms of dBase index keys and their order: character keys as
// the text padded with blanks (binary order); numbers in a production index
// as 12-byte decimal floating point (an exponent byte, 0x34 plus the digits
// before the point; a byte with the sign in its top bit and the count of
// digits times 4; ten bytes of digits, two to a byte, most significant
// first); dates in either file, and numbers in a single-index file, as the
// 8-byte double of the Julian day or value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkelo {

enum TDbaseKeyForm { kfCharacter, kfDecimal, kfDouble };

inline constexpr std::int32_t kDecimalKeyLength = 12;
inline constexpr std::int32_t kDoubleKeyLength = 8;
// Julian day of the date-time 0 (30 December 1899).
inline constexpr double kJulianDayOfZero = 2415019.0;

std::string DecimalKey(double value);
std::string DoubleKey(double value);
double DoubleOfKey(std::string_view key);
int CompareDecimalKeys(std::string_view a, std::string_view b);
int CompareDoubleKeys(std::string_view a, std::string_view b);

}  // namespace varkelo
