// Lock information written into a record's _DBASELOCK field.
#include "dbf/core/lock_info.h"

#include <algorithm>
#include <ctime>

namespace varkelo {
namespace {

// localtime_r fills this caller-owned struct rather than shared static storage.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

}  // namespace

TLockStamp CurrentLockStamp() {
  TLockStamp stamp;
  const std::tm time = LocalNow();
  stamp.Hour = time.tm_hour;
  stamp.Minute = time.tm_min;
  stamp.Second = time.tm_sec;
  const std::tm date = LocalNow();
  stamp.Year = date.tm_year + 1900;
  stamp.Month = date.tm_mon + 1;
  stamp.Day = date.tm_mday;
  return stamp;
}

void WriteLockInfo(std::span<std::uint8_t> field, std::string_view userName,
                   std::int32_t userNameLength, const TLockStamp& stamp) {
  if (field.size() < 8) return;
  // The counter is read as a little-endian 16-bit value and wraps: bytes FF 00 (255) become 00 01
  // (256), and FF FF become 00 00.
  const auto counter = static_cast<std::uint16_t>((field[0] | field[1] << 8) + 1);
  field[0] = static_cast<std::uint8_t>(counter);
  field[1] = static_cast<std::uint8_t>(counter >> 8);
  field[2] = static_cast<std::uint8_t>(stamp.Hour);
  field[3] = static_cast<std::uint8_t>(stamp.Minute);
  field[4] = static_cast<std::uint8_t>(stamp.Second);
  // Each value is cut to one byte; the year is stored as its offset from 1900.
  field[5] = static_cast<std::uint8_t>(stamp.Year - 1900);
  field[6] = static_cast<std::uint8_t>(stamp.Month);
  field[7] = static_cast<std::uint8_t>(stamp.Day);
  const auto name = field.subspan(8);
  std::fill(name.begin(), name.end(), std::uint8_t{' '});
  // The copy is bounded by the room after byte 8, the name's own size and the given length, with a
  // negative length taken as 0. So nothing goes past the field, and a short name leaves blanks
  // behind it.
  const std::size_t length = std::min(
      {name.size(), userName.size(), static_cast<std::size_t>(std::max(userNameLength, 0))});
  std::copy_n(userName.begin(), length, name.begin());
}

}  // namespace varkelo
