// Reading characters, decimal numbers, days and logicals from their stored text.
#include "dbf/fields/stored_readers.h"

#include <algorithm>
#include <cstring>

#include "dbf/core/dbf_common.h"
#include "dbf/fields/stored_text.h"

namespace varkelo {

namespace {

// Where the first zero byte is, or the size.
std::size_t FirstZero(std::string_view text) {
  const void* zero = std::memchr(text.data(), 0, text.size());
  return zero == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
}

// The length without trailing blanks: blank padding is often long, so it is
// skipped eight bytes at a time.
std::size_t UnpaddedLength(std::string_view stored) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::size_t end = stored.size();
  while (end >= 8 && LoadRaw<std::uint64_t>(stored.data() + end - 8) == kEightBlanks) end -= 8;
  while (end > 0 && stored[end - 1] == ' ') --end;
  return end;
}

}  // namespace

bool ReadStoredCharacters(std::string_view bytes, std::int32_t size, std::int32_t,
                          TStoredValue& value) {
  const std::size_t length = UnpaddedLength(bytes);
  if (length == 0) {
    value.Shape = ssBlank;
    return true;
  }
  const std::string_view text =
      bytes.substr(0, std::min<std::size_t>(length, static_cast<std::size_t>(std::max(size, 0))));
  value.Shape = ssText;
  value.Text = text.substr(0, FirstZero(text));
  return true;
}

bool ReadStoredExactNumber(std::string_view bytes, std::int32_t, std::int32_t precision,
                           TStoredValue& value) {
  SetStoredNumber(value, WithoutZeroPadding(bytes), true, precision);
  return true;
}

bool ReadStoredFloatNumber(std::string_view bytes, std::int32_t, std::int32_t precision,
                           TStoredValue& value) {
  SetStoredNumber(value, WithoutZeroPadding(bytes), false, precision);
  return true;
}

bool ReadStoredDay(std::string_view bytes, std::int32_t, std::int32_t, TStoredValue& value) {
  if (bytes.size() != 8) return false;
  if (UnpaddedLength(bytes) == 0) {
    value.Shape = ssBlank;
    return true;
  }
  int digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    digits[i] = bytes[i] - '0';
    if (static_cast<unsigned>(digits[i]) > 9) return false;
  }
  const TDateParts day{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                       digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]};
  // Days up to the 28th of a month are in every year but year 0.
  const bool plain =
      day.Year > 0 && day.Month >= 1 && day.Month <= 12 && day.Day >= 1 && day.Day <= 28;
  if (!plain && !IsValidDate(day.Year, day.Month, day.Day)) return false;
  value.Shape = ssDay;
  value.Text = bytes;
  value.Day = day;
  return true;
}

bool ReadStoredLogical(std::string_view bytes, std::int32_t, std::int32_t, TStoredValue& value) {
  while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
  const TLogicalByte logical = bytes.empty() ? lbUnset : ClassifyLogicalByte(bytes.front());
  if (logical == lbUnset || logical == lbUnknown) {
    value.Shape = ssBlank;
    return true;
  }
  value.Shape = ssLogical;
  value.Logical = logical == lbTrue;
  return true;
}

}  // namespace varkelo
