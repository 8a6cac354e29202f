/*
 * Decoders for each stored form of a field. Each receives the field's bytes in a TFieldValueSource
 * and a TFieldValueRequest, and returns whether the field has a value. When Dest is given, it
 * converts the value through the Store helpers, which write only for the kinds they handle and
 * leave Dest untouched otherwise. Text forms go through DecodeText. It trims the text and then
 * dispatches on the requested kind to parsers for characters, whole numbers, logicals, floats and
 * YYYYMMDD dates. Binary forms are read directly as fixed-width little- or big-endian layouts.
 */
#include "dbf/fields/field_decoders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "base/date_time.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/stored_text.h"

namespace varkelo {

namespace {

// Julian day number of the day before 1 Jan 0001, so that day 1 is that date.
constexpr std::int64_t kJulianDayOfDayZero = 1'721'425;

bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::size_t StringRoom(const TFieldValueSource& source) {
  // A negative Size gives no room at all.
  return static_cast<std::size_t>(std::max<std::int32_t>(source.Size, 0));
}

void StoreInteger(const TFieldValueRequest& request, std::int64_t value) {
  if (request.Dest == nullptr) return;
  switch (request.Kind) {
    case ftSmallint:
      StoreRaw(request.Dest, static_cast<std::int16_t>(value));
      break;
    case ftInteger:
    case ftAutoInc:
      StoreRaw(request.Dest, static_cast<std::int32_t>(value));
      break;
    case ftLargeint:
      StoreRaw(request.Dest, value);
      break;
    case ftBoolean:
      // A boolean is stored as a 16-bit 0 or 1.
      StoreRaw(request.Dest, static_cast<std::int16_t>(value != 0 ? 1 : 0));
      break;
    case ftFloat:
    case ftCurrency:
      StoreRaw(request.Dest, static_cast<double>(value));
      break;
    default:
      break;
  }
}

void StoreFloat(const TFieldValueRequest& request, double value) {
  if (request.Dest == nullptr) return;
  if (request.Kind == ftFloat || request.Kind == ftCurrency) StoreRaw(request.Dest, value);
}

void StoreDateTime(const TFieldValueRequest& request, TDateTime value) {
  if (request.Dest == nullptr) return;
  // A native date receives the day number from DateToDayNumber. A non-native date or a date-time
  // receives the date-time value itself.
  if (request.Kind == ftDate && request.NativeFormat)
    StoreRaw(request.Dest, DateToDayNumber(value));
  else if (request.Kind == ftDate || request.Kind == ftDateTime)
    StoreRaw(request.Dest, value);
}

// A date-time value that lies within years 1 to 9999.
std::optional<TDateTime> InCalendar(double value) {
  // Both bounds are computed once. last is exclusive, one day past 31 Dec 9999.
  static const double first = *TryEncodeDate(1, 1, 1);
  static const double last = *TryEncodeDate(9999, 12, 31) + 1.0;
  // Before 30 Dec 1899 the time of day counts away from zero.
  if (!std::isfinite(value) || std::trunc(value) < first || value >= last) return std::nullopt;
  return value;
}

// One part of a YYYYMMDD date: a part beyond the text or of blanks only
// counts as 1; a part that is no number makes the date invalid.
std::optional<int> DatePart(const char* text, std::size_t width, std::size_t first,
                            std::size_t count) {
  // For a width-6 text "202403", the day lies beyond the text and counts as 1, which gives 1 Mar
  // 2024.
  if (first + count > width) return 1;
  const std::string_view part(text + first, count);
  if (part.find_first_not_of(' ') == std::string_view::npos) return 1;
  constexpr std::int32_t kNoNumber = std::numeric_limits<std::int32_t>::min();
  // kNoNumber is passed as the fallback, so getting it back marks a part that does not parse.
  const std::int32_t value = GetIntFromStrLength(part.data(), static_cast<int>(count), kNoNumber);
  if (value == kNoNumber) return std::nullopt;
  return value;
}

// Optional sign, digits with at most one point, an optional exponent: the
// texts a stored number holds. The '*' fill of an overflowing value, letters
// and blanks inside are none.
bool IsNumberText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      break;
  }
  // At least one digit is required, so ".", "-" and "*****" are rejected.
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // An 'e' without exponent digits, as in "1e" or "1e+", is rejected.
    if (i == exponent) return false;
  }
  // Anything left over, as in "12a" or "1 2", rejects the text.
  return i == text.size();
}

std::optional<TDateTime> TextToDate(const char* text, std::size_t width) {
  // The common case: exactly eight digits.
  if (width == 8) {
    int parts[3] = {0, 0, 0};
    const int lengths[3] = {4, 2, 2};
    const char* p = text;
    bool digits = true;
    for (int part = 0; part < 3 && digits; ++part) {
      for (int i = 0; i < lengths[part]; ++i, ++p) {
        // The subtraction is unsigned, so bytes below '0' wrap to large values. A single
        // comparison then rejects both sides of the digit range.
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) {
          digits = false;
          break;
        }
        parts[part] = parts[part] * 10 + static_cast<int>(digit);
      }
    }
    // For example, "20240229" gives 2024, 2, 29. Any non-digit falls through to the per-part
    // reading, so "2024  15" gives 15 Jan 2024.
    if (digits) return TryEncodeDate(parts[0], parts[1], parts[2]);
  }
  const std::optional<int> year = DatePart(text, width, 0, 4);
  const std::optional<int> month = DatePart(text, width, 4, 2);
  const std::optional<int> day = DatePart(text, width, 6, 2);
  if (!year || !month || !day) return std::nullopt;
  return TryEncodeDate(*year, *month, *day);
}

// The characters of a trimmed text, cut at a zero byte and at the room of
// the destination.
bool DecodeCharacters(const char* text, std::size_t width, const TFieldValueSource& source,
                      const TFieldValueRequest& request) {
  if (request.Dest == nullptr) return true;
  // count can reach limit, and a terminator is written after it. Dest needs room for limit + 1
  // bytes.
  const std::size_t limit = std::min(width, StringRoom(source));
  const void* nul = std::memchr(text, 0, limit);
  const std::size_t count =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : limit;
  char* dest = static_cast<char*>(request.Dest);
  std::memcpy(dest, text, count);
  dest[count] = 0;
  return true;
}

// A number read as a whole number keeps the stored rule ("12.5" gives 0);
// text that is no number at all has no value.
template <typename T, typename TParse>
bool DecodeWholeNumber(const char* text, std::size_t width, const TFieldValueRequest& request,
                       TParse parse) {
  // The type's minimum serves as a fallback marker. When it comes back, IsNumberText decides: text
  // that is some number is parsed again with 0 as the fallback, and text that is none has no
  // value.
  constexpr T kNoInteger = std::numeric_limits<T>::min();
  const int length = static_cast<int>(width);
  T value = parse(text, length, kNoInteger);
  if (value == kNoInteger) {
    if (!IsNumberText(std::string_view(text, width))) return false;
    value = parse(text, length, 0);
  }
  StoreInteger(request, value);
  return true;
}

bool DecodeLogical(const char* text, const TFieldValueRequest& request) {
  const TLogicalByte logical = ClassifyLogicalByte(text[0]);
  // Unset and unknown logical bytes mean the field has no value.
  if (logical == lbUnset || logical == lbUnknown) return false;
  StoreInteger(request, logical == lbTrue ? 1 : 0);
  return true;
}

bool DecodeNumberText(const char* text, std::size_t width, const TFieldValueRequest& request) {
  if (!IsNumberText(std::string_view(text, width))) return false;
  StoreFloat(request, DbfStrToFloat(text, static_cast<int>(width)));
  return true;
}

bool DecodeDay(const char* text, std::size_t width, const TFieldValueRequest& request) {
  // A date that is no calendar day (all zeros, 30 February) has no value.
  const std::optional<TDateTime> date = TextToDate(text, width);
  if (!date) return false;
  StoreDateTime(request, *date);
  return true;
}

bool IsNumberKind(TFieldType kind) {
  switch (kind) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DecodeText(const TFieldValueSource& source, const TFieldValueRequest& request) {
  const char* text = reinterpret_cast<const char*>(source.Bytes.data());
  std::size_t width = source.Bytes.size();
  if (IsNumberKind(request.Kind)) {
    const std::string_view number = WithoutZeroPadding(std::string_view(text, width));
    text = number.data();
    width = number.size();
  }
  // Blank padding is often long: skip it eight bytes at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  while (width >= 8 && LoadRaw<std::uint64_t>(text + width - 8) == kEightBlanks) width -= 8;
  while (width > 0 && text[width - 1] == ' ') --width;
  // Strings keep their leading blanks. Every other kind drops them before parsing.
  if (request.Kind != ftString) {
    while (width > 0 && *text == ' ') {
      ++text;
      --width;
    }
  }
  if (width == 0) {
    // An empty string is still written, so the destination never keeps an earlier value.
    if (request.Kind == ftString && request.Dest != nullptr) *static_cast<char*>(request.Dest) = 0;
    return false;
  }
  switch (request.Kind) {
    case ftString:
      return DecodeCharacters(text, width, source, request);
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
      return DecodeWholeNumber<std::int32_t>(text, width, request, GetIntFromStrLength);
    case ftLargeint:
      return DecodeWholeNumber<std::int64_t>(text, width, request, GetInt64FromStrLength);
    case ftBoolean:
      return DecodeLogical(text, request);
    case ftFloat:
    case ftCurrency:
      return DecodeNumberText(text, width, request);
    case ftDate:
    case ftDateTime:
      return DecodeDay(text, width, request);
    // Other kinds count as present, but nothing is written.
    default:
      return true;
  }
}

bool DecodeInteger(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() < 4) return false;
  const std::uint8_t* p = source.Bytes.data();
  // FoxPro integers are plain two's complement, so every pattern, 0 included, is a value.
  if (IsFoxKind(source.Version)) {
    StoreInteger(request, static_cast<std::int32_t>(LoadU32LE(p)));
    return true;
  }
  const std::uint32_t stored = LoadU32BE(p);
  // In the dBase form a stored 0 means empty.
  if (stored == 0) return false;
  // Flipping the sign bit turns stored 0x80000001 into 1 and 0x7FFFFFFF into -1.
  StoreInteger(request, static_cast<std::int32_t>(stored ^ 0x80000000u));
  return true;
}

bool DecodeDbaseDouble(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() < 8 || AllZero(source.Bytes.first(8))) return false;
  std::uint64_t bits = LoadU64BE(source.Bytes.data());
  // A clear top bit marks a stored negative, whose bits are all inverted. A set top bit marks a
  // positive, whose sign bit is cleared. For example, 1.0 is stored as 0xBFF0000000000000 and its
  // top bit is flipped back. -1.0 is stored as 0x400FFFFFFFFFFFFF and is inverted back to
  // 0xBFF0000000000000.
  if (static_cast<std::int64_t>(bits) > 0)
    bits = ~bits;
  else
    bits ^= 1ULL << 63;
  StoreFloat(request, std::bit_cast<double>(bits));
  return true;
}

bool DecodeDoubleOrReference(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (!IsFoxKind(source.Version)) return DecodeText(source, request);
  // Eight zero bytes are 0.0; only the null bit says there is no value.
  if (source.Bytes.size() < 8) return false;
  StoreFloat(request, std::bit_cast<double>(LoadU64LE(source.Bytes.data())));
  return true;
}

bool DecodeMemoReference(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() != 4) return DecodeText(source, request);
  const std::uint32_t block = LoadU32LE(source.Bytes.data());
  // The block number is written even when it is 0. Block 0 then reports that there is no memo.
  StoreInteger(request, block);
  return block != 0;
}

bool DecodeTimeStamp(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() < 8) return false;
  const std::uint8_t* p = source.Bytes.data();
  // If either 4-byte half is zero, there is no value.
  if (LoadU32LE(p) == 0 || LoadU32LE(p + 4) == 0) return false;
  const double stored = std::bit_cast<double>(LoadU64BE(p));
  // BDE handling converts the stored double through BDETimeStampToDateTime. Other handling takes
  // the double as a date-time, which must fall within years 1 to 9999.
  const std::optional<TDateTime> value = source.DateTimeHandling == dtBDETimeStamp
                                             ? BDETimeStampToDateTime(stored)
                                             : InCalendar(stored);
  if (!value) return false;
  StoreDateTime(request, *value);
  return true;
}

bool DecodeJulianDateTime(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() < 8 || AllZero(source.Bytes.first(8))) return false;
  const std::uint8_t* p = source.Bytes.data();
  // Both halves are read as signed 32-bit. Julian day 1721426 becomes day 1, which is 1 Jan 0001.
  const std::int64_t julianDay = static_cast<std::int32_t>(LoadU32LE(p));
  const std::int64_t mSecs = static_cast<std::int32_t>(LoadU32LE(p + 4));
  const std::optional<TDateTime> value = DayMSecsToDateTime(julianDay - kJulianDayOfDayZero, mSecs);
  if (!value) return false;
  StoreDateTime(request, *value);
  return true;
}

bool DecodeCurrency(const TFieldValueSource& source, const TFieldValueRequest& request) {
  if (source.Bytes.size() < 8) return false;
  // Zero is a real amount here; only the null bit can make the field absent.
  const auto scaled = static_cast<std::int64_t>(LoadU64LE(source.Bytes.data()));
  if (request.Dest == nullptr) return true;
  // ftBCD receives the scaled integer unchanged. Currency and float divide by 10000, so stored
  // 123456 gives 12.3456.
  if (request.Kind == ftBCD)
    StoreRaw(request.Dest, scaled);
  else if (request.Kind == ftCurrency || request.Kind == ftFloat)
    StoreRaw(request.Dest, static_cast<double>(scaled) / 10000.0);
  return true;
}

bool DecodeVarLength(const TFieldValueSource& source, const TFieldValueRequest& request) {
  const std::size_t width = std::min(source.Bytes.size(), StringRoom(source));
  std::size_t used = width;
  // A length byte larger than the field is capped to the field.
  if (source.LengthBitSet && width > 0)
    used = std::min<std::size_t>(source.Bytes[width - 1], width);
  if (request.Dest != nullptr) {
    auto* dest = static_cast<std::uint8_t*>(request.Dest);
    switch (request.Kind) {
      case ftVarBytes:
        // The layout is a 16-bit used length followed by the bytes. The destination needs width +
        // 2 bytes.
        std::memset(dest, 0, width + 2);
        StoreRaw(dest, static_cast<std::uint16_t>(used));
        std::memcpy(dest + 2, source.Bytes.data(), used);
        break;
      case ftString:
        // Zeroing width + 1 bytes leaves the copied text terminated.
        std::memset(dest, 0, width + 1);
        std::memcpy(dest, source.Bytes.data(), used);
        break;
      case ftBytes:
        std::memset(dest, 0, width);
        std::memcpy(dest, source.Bytes.data(), used);
        break;
      default:
        break;
    }
  }
  // Whether the field has a value depends on the null bit alone, not on the bytes or the used
  // length.
  return !source.NullBitSet;
}

bool DecodeRawBytes(const TFieldValueSource& source, const TFieldValueRequest& request) {
  // The null-flag bytes are always present, whatever they hold.
  if (request.Dest != nullptr && request.Kind == ftBytes) {
    const std::size_t width = std::min(source.Bytes.size(), StringRoom(source));
    std::memcpy(request.Dest, source.Bytes.data(), width);
  }
  return true;
}

}  // namespace varkelo
