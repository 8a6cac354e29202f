// What a record lock leaves in a table's _DBASELOCK field so that other
// programs see who holds the record and since when: a change counter, the
// local time and date, and the user (the computer's name).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varkelo {

struct TLockStamp {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Year = 0;  // full year
  int Month = 0;
  int Day = 0;
};

// The current local time and date, read as two separate clock readings.
TLockStamp CurrentLockStamp();

// Fills the lock field's bytes: change counter (16-bit little-endian, raised
// by 1), hour, minute, second, year - 1900, month, day, then blanks with the
// first userNameLength bytes of the user name over them. A field shorter than
// 8 bytes has no room for this and is left alone.
void WriteLockInfo(std::span<std::uint8_t> field, std::string_view userName,
                   std::int32_t userNameLength, const TLockStamp& stamp);

}  // namespace varkelo
