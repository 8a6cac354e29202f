// Small helpers shared by the table reader: byte-order loads and swaps, the
// lenient number parsing used on field text, timestamp conversions and the
// ANSI (code page 1252) test of whether a file name is upper case. None of them depends on the
// process locale.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace varkelo {

static_assert(std::endian::native == std::endian::little,
              "the reader assumes a little-endian host");

// Byte-order swaps under their established names; the LE forms are the identity here.
constexpr std::uint16_t SwapWordBE(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}
constexpr std::uint16_t SwapWordLE(std::uint16_t value) {
  return value;
}
constexpr std::uint32_t SwapIntBE(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
constexpr std::uint32_t SwapIntLE(std::uint32_t value) {
  return value;
}
constexpr std::uint64_t SwapInt64BE(std::uint64_t value) {
  return (static_cast<std::uint64_t>(SwapIntBE(static_cast<std::uint32_t>(value))) << 32) |
         SwapIntBE(static_cast<std::uint32_t>(value >> 32));
}
constexpr std::uint64_t SwapInt64LE(std::uint64_t value) {
  return value;
}

// Unaligned loads and stores of little- and big-endian integers.
template <typename T>
T LoadRaw(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}
template <typename T>
void StoreRaw(void* dest, T value) {
  std::memcpy(dest, &value, sizeof value);
}
inline std::uint16_t LoadU16LE(const void* p) {
  return LoadRaw<std::uint16_t>(p);
}
inline std::uint32_t LoadU32LE(const void* p) {
  return LoadRaw<std::uint32_t>(p);
}
inline std::uint64_t LoadU64LE(const void* p) {
  return LoadRaw<std::uint64_t>(p);
}
inline std::uint16_t LoadU16BE(const void* p) {
  return SwapWordBE(LoadRaw<std::uint16_t>(p));
}
inline std::uint32_t LoadU32BE(const void* p) {
  return SwapIntBE(LoadRaw<std::uint32_t>(p));
}
inline std::uint64_t LoadU64BE(const void* p) {
  return SwapInt64BE(LoadRaw<std::uint64_t>(p));
}
inline void StoreU16LE(void* p, std::uint16_t v) {
  StoreRaw(p, v);
}
inline void StoreU32LE(void* p, std::uint32_t v) {
  StoreRaw(p, v);
}

// Exactly `length` characters as a signed decimal integer: optional leading
// blanks, an optional sign, then digits and nothing else. Anything else
// (empty, all blanks, trailing garbage, overflow) gives `defaultValue`.
std::int32_t GetIntFromStrLength(const char* text, int length, std::int32_t defaultValue);
std::int64_t GetInt64FromStrLength(const char* text, int length, std::int64_t defaultValue);

// Exactly `length` characters as a decimal number with '.' as the decimal
// point (blanks around it allowed, an exponent accepted); 0 when the text is
// not a number.
double DbfStrToFloat(const char* text, int length);

inline constexpr std::int64_t kMSecsPerDay = 86'400'000;
// Day number (1 = 1 Jan 0001) of 31 Dec 9999, the last day a value may fall on.
inline constexpr std::int64_t kMaxDayNumber = 3'652'059;

// A date-time from a day number (1 = 1 Jan 0001) and milliseconds since that
// day's midnight; empty outside years 1 to 9999.
std::optional<TDateTime> DayMSecsToDateTime(std::int64_t dayNumber, std::int64_t mSecs);

// A dBase 7 timestamp (milliseconds, day 1 = 1 Jan 0001) as a date-time; empty
// when it is not a finite value of years 1 to 9999.
std::optional<TDateTime> BDETimeStampToDateTime(double timeStamp);

// True when the text has no lower-case letter (and so is "entirely upper case").
bool IsAnsiUpperCase(std::string_view text);

}  // namespace varkelo
