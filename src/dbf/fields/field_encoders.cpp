#include "dbf/fields/field_encoders.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

// Julian day number of the day before 1 Jan 0001, so that day 1 is that date.
constexpr std::int64_t kJulianDayOfDayZero = 1'721'425;
constexpr std::string_view kValueDoesNotFit = "Value %s does not fit field %s.";

[[noreturn]] void Refuse(const TFieldValueTarget& target, std::string_view valueText) {
  throw EDbfError(FormatMessage(kValueDoesNotFit, {valueText, target.FieldName}));
}

void Fill(std::span<std::uint8_t> bytes, std::uint8_t value) {
  std::fill(bytes.begin(), bytes.end(), value);
}

// The binary form of no value: zero bytes. True when there is no value.
bool ZeroedForNoValue(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (input.Source != nullptr) return false;
  Fill(target.Bytes, 0);
  return true;
}

void Put(std::span<std::uint8_t> bytes, const void* source, std::size_t count) {
  std::memcpy(bytes.data(), source, std::min(count, bytes.size()));
}

template <typename T>
T Read(const void* source) {
  return LoadRaw<T>(source);
}

// The whole number a source of an integer kind holds.
std::int64_t SourceInteger(const TFieldValueInput& input) {
  switch (input.Kind) {
    case ftSmallint:
    case ftBoolean:
      return Read<std::int16_t>(input.Source);
    case ftWord:
      return Read<std::uint16_t>(input.Source);
    case ftLargeint:
    case ftBCD:
      return Read<std::int64_t>(input.Source);
    default:
      return Read<std::int32_t>(input.Source);
  }
}

double SourceFloat(const TFieldValueInput& input) {
  switch (input.Kind) {
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return Read<double>(input.Source);
    case ftBCD:
      return static_cast<double>(Read<std::int64_t>(input.Source)) / 10000.0;
    default:
      return static_cast<double>(SourceInteger(input));
  }
}

// The date-time a source holds: a day number for a native date, else a date-time.
TDateTime SourceDateTime(const TFieldValueInput& input) {
  if (input.Kind == ftDate && input.NativeFormat)
    return DayNumberToDate(Read<std::int32_t>(input.Source));
  return Read<double>(input.Source);
}

// Day number (1 = 1 Jan 0001) and milliseconds of the day of a date-time.
struct TDayMSecs {
  std::int64_t Day = 0;
  std::int64_t MSecs = 0;
};

TDayMSecs SplitDateTime(TDateTime value) {
  const TTimeParts time = DecodeTime(value);
  return {
      DateToDayNumber(value),
      ((std::int64_t{time.Hour} * 60 + time.Minute) * 60 + time.Second) * 1000 + time.MilliSecond};
}

void CheckCalendar(const TFieldValueTarget& target, TDateTime value) {
  if (!std::isfinite(value) || value < -kDateDelta + 1.0 ||
      value >= static_cast<double>(kMaxDayNumber - kDateDelta + 1))
    Refuse(target, std::to_string(value));
}

// Digits of a date part, zero-padded to `width`.
void PutDigits(std::uint8_t* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10)
    at[i] = static_cast<std::uint8_t>('0' + value % 10);
}

void WriteDateText(const TFieldValueTarget& target, TDateTime value, bool withTime) {
  CheckCalendar(target, value);
  std::uint8_t text[14];
  const TDateParts date = DecodeDate(value);
  PutDigits(text, date.Year, 4);
  PutDigits(text + 4, date.Month, 2);
  PutDigits(text + 6, date.Day, 2);
  std::size_t length = 8;
  if (withTime) {
    const TTimeParts time = DecodeTime(value);
    PutDigits(text + 8, time.Hour, 2);
    PutDigits(text + 10, time.Minute, 2);
    PutDigits(text + 12, time.Second, 2);
    length = 14;
  }
  Put(target.Bytes, text, length);
}

// Fixed notation with the field's decimals, right-aligned in blanks.
void WriteFixedText(const TFieldValueTarget& target, double value) {
  char text[400];
  const int decimals = std::max(target.Precision, 0);
  const std::to_chars_result done =
      std::isfinite(value)
          ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals)
          : std::to_chars_result{text, std::errc::value_too_large};
  if (done.ec != std::errc()) Refuse(target, std::to_string(value));
  std::string_view written(text, static_cast<std::size_t>(done.ptr - text));
  // A negative value that rounds to zero is written without its sign.
  if (written.front() == '-' && written.find_first_not_of("-0.") == std::string_view::npos)
    written.remove_prefix(1);
  if (written.size() > target.Bytes.size()) Refuse(target, written);
  Fill(target.Bytes, ' ');
  std::memcpy(target.Bytes.data() + target.Bytes.size() - written.size(), written.data(),
              written.size());
}

void WriteText(const TFieldValueTarget& target, const char* text) {
  const std::size_t length = strnlen(text, target.Bytes.size());
  Fill(target.Bytes, ' ');
  Put(target.Bytes, text, length);
}

// Text encoding of a field; `pad` is the integer padding of ftInteger.
TEncodeResult EncodeAsText(const TFieldValueTarget& target, const TFieldValueInput& input,
                           char integerPad) {
  if (input.Source == nullptr) {
    Fill(target.Bytes, ' ');
    return {};
  }
  switch (input.Kind) {
    case ftString:
      WriteText(target, static_cast<const char*>(input.Source));
      break;
    case ftSmallint:
    case ftLargeint:
      WriteIntegerText(target, SourceInteger(input), ' ');
      break;
    case ftInteger:
      WriteIntegerText(target, SourceInteger(input), integerPad);
      break;
    case ftBoolean:
      if (!target.Bytes.empty()) target.Bytes[0] = SourceInteger(input) != 0 ? 'T' : 'F';
      break;
    case ftFloat:
    case ftCurrency:
      WriteFixedText(target, SourceFloat(input));
      break;
    case ftDate:
      WriteDateText(target, SourceDateTime(input), false);
      break;
    case ftDateTime:
      WriteDateText(target, SourceDateTime(input), true);
      break;
    default:
      break;
  }
  return {};
}

void PutU32LE(std::span<std::uint8_t> bytes, std::uint32_t value) {
  if (bytes.size() >= 4) StoreRaw(bytes.data(), value);
}

void PutU64LE(std::span<std::uint8_t> bytes, std::uint64_t value) {
  if (bytes.size() >= 8) StoreRaw(bytes.data(), value);
}

void PutU32BE(std::span<std::uint8_t> bytes, std::uint32_t value) {
  PutU32LE(bytes, SwapIntBE(value));
}

void PutU64BE(std::span<std::uint8_t> bytes, std::uint64_t value) {
  PutU64LE(bytes, SwapInt64BE(value));
}

}  // namespace

void WriteIntegerText(const TFieldValueTarget& target, std::int64_t value, char pad) {
  const std::span<std::uint8_t> bytes = target.Bytes;
  if (bytes.empty()) return;
  char digits[24];
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  const std::to_chars_result done = std::to_chars(digits, digits + sizeof digits, magnitude);
  const auto count = static_cast<std::size_t>(done.ptr - digits);
  if (count + (negative ? 1 : 0) > bytes.size()) Refuse(target, std::to_string(value));
  Fill(bytes, static_cast<std::uint8_t>(pad));
  std::memcpy(bytes.data() + bytes.size() - count, digits, count);
  if (negative) bytes[pad == '0' ? 0 : bytes.size() - count - 1] = '-';
}

TEncodeResult EncodeText(const TFieldValueTarget& target, const TFieldValueInput& input) {
  return EncodeAsText(target, input, ' ');
}

TEncodeResult EncodeInteger(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (ZeroedForNoValue(target, input)) return {};
  const std::int64_t value = SourceInteger(input);
  if (value < INT32_MIN || value > INT32_MAX) Refuse(target, std::to_string(value));
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  if (IsFoxKind(target.Version))
    PutU32LE(target.Bytes, bits);
  else
    PutU32BE(target.Bytes, bits ^ 0x80000000u);
  return {};
}

TEncodeResult EncodeDbaseDouble(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (ZeroedForNoValue(target, input)) return {};
  const double value = SourceFloat(input);
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutU64BE(target.Bytes, value >= 0 ? bits | 1ULL << 63 : ~bits);
  return {};
}

TEncodeResult EncodeDoubleOrReference(const TFieldValueTarget& target,
                                      const TFieldValueInput& input) {
  if (!IsFoxKind(target.Version)) return EncodeAsText(target, input, '0');
  PutU64LE(target.Bytes,
           input.Source == nullptr ? 0 : std::bit_cast<std::uint64_t>(SourceFloat(input)));
  return {};
}

TEncodeResult EncodeMemoReference(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (target.Bytes.size() != 4) return EncodeAsText(target, input, '0');
  PutU32LE(target.Bytes,
           input.Source == nullptr ? 0 : static_cast<std::uint32_t>(SourceInteger(input)));
  return {};
}

TEncodeResult EncodeTimeStamp(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (ZeroedForNoValue(target, input)) return {};
  const TDateTime value = SourceDateTime(input);
  CheckCalendar(target, value);
  double stored = value;
  if (target.DateTimeHandling == dtBDETimeStamp) {
    const TDayMSecs parts = SplitDateTime(value);
    stored = static_cast<double>(parts.Day * kMSecsPerDay + parts.MSecs);
  }
  PutU64BE(target.Bytes, std::bit_cast<std::uint64_t>(stored));
  return {};
}

TEncodeResult EncodeJulianDateTime(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (ZeroedForNoValue(target, input)) return {};
  const TDateTime value = SourceDateTime(input);
  CheckCalendar(target, value);
  const TDayMSecs parts = SplitDateTime(value);
  PutU32LE(target.Bytes, static_cast<std::uint32_t>(parts.Day + kJulianDayOfDayZero));
  if (target.Bytes.size() >= 8)
    PutU32LE(target.Bytes.subspan(4), static_cast<std::uint32_t>(parts.MSecs));
  return {};
}

TEncodeResult EncodeCurrency(const TFieldValueTarget& target, const TFieldValueInput& input) {
  if (ZeroedForNoValue(target, input)) return {};
  std::int64_t scaled = 0;
  if (input.Kind == ftBCD) {
    scaled = Read<std::int64_t>(input.Source);
  } else if (input.Kind == ftCurrency) {
    const double amount = std::trunc(Read<double>(input.Source) * 10000.0);
    // 2^63 is the first amount a 64-bit integer cannot hold.
    if (!(std::fabs(amount) < 9223372036854775808.0))
      Refuse(target, std::to_string(Read<double>(input.Source)));
    scaled = static_cast<std::int64_t>(amount);
  } else {
    return {};
  }
  PutU64LE(target.Bytes, static_cast<std::uint64_t>(scaled));
  return {};
}

TEncodeResult EncodeVarLength(const TFieldValueTarget& target, const TFieldValueInput& input) {
  const std::span<std::uint8_t> bytes = target.Bytes;
  const std::size_t room =
      std::min(bytes.size(), static_cast<std::size_t>(std::max(target.Size, 0)));
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  if (input.Source != nullptr) {
    if (input.Kind == ftVarBytes) {
      length = Read<std::uint16_t>(input.Source);
      data = static_cast<const std::uint8_t*>(input.Source) + 2;
    } else {
      data = static_cast<const std::uint8_t*>(input.Source);
      length = strnlen(static_cast<const char*>(input.Source), room);
    }
  }
  length = std::min(length, room);
  Fill(bytes.first(room), ' ');
  if (length > 0) std::memcpy(bytes.data(), data, length);
  const bool shorter = length < room;
  if (shorter) bytes[room - 1] = static_cast<std::uint8_t>(length);
  return {true, shorter};
}

}  // namespace varkelo
