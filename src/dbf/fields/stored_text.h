// Rules of stored text that the field decoders and the stored-text readers
// share: what a logical's byte says, and the padding around a stored number.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace varkelo {

// What a logical field's byte says: T t Y y 1 true, F f N n 0 false, blank
// and '?' never set; any other byte is no logical and has no value either.
enum TLogicalByte : std::uint8_t { lbTrue, lbFalse, lbUnset, lbUnknown };

inline TLogicalByte ClassifyLogicalByte(char c) {
  switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
    case '1':
      return lbTrue;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    case '0':
      return lbFalse;
    case ' ':
    case '?':
      return lbUnset;
    default:
      return lbUnknown;
  }
}

// A stored number without the zero bytes and blanks around it, when it has
// zero bytes: some writers pad numbers with them where dBase puts blanks.
// A zero byte among the digits stays, and the text is then no number.
inline std::string_view WithoutZeroPadding(std::string_view stored) {
  if (stored.empty() || std::memchr(stored.data(), 0, stored.size()) == nullptr) return stored;
  const auto padding = [](char c) { return c == ' ' || c == '\0'; };
  while (!stored.empty() && padding(stored.back())) stored.remove_suffix(1);
  while (!stored.empty() && padding(stored.front())) stored.remove_prefix(1);
  return stored;
}

}  // namespace varkelo
