// The wizard's text forms of native values and of stored ones.
#include "data/kinds/plain_forms.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/date_time.h"
#include "data/kinds/text_forms.h"

namespace varkelo {

namespace {

// Day numbers (1 = 1 Jan 0001) of the years 1..9999.
constexpr std::int32_t kFirstDay = 1;
constexpr std::int32_t kLastDay = 3652059;
constexpr double kMillisecondsPerDay = 86400000.0;

template <typename T>
T Load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

TValueText Text(std::string& scratch) {
  return {ckText, scratch};
}

template <typename T>
TValueText IntegerText(const void* native, std::string& scratch) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Load<T>(native));
  scratch.assign(digits, end);
  return Text(scratch);
}

// Before 30 Dec 1899 the time of day counts away from zero: the day is the
// whole part.
bool IsDateInRange(double value) {
  return std::isfinite(value) && std::trunc(value) >= static_cast<double>(kFirstDay - kDateDelta) &&
         value < static_cast<double>(kLastDay - kDateDelta + 1);
}

// Digits a whole number of the kind always holds.
template <std::size_t kDigits>
std::optional<TValueText> PlainStoredWhole(const TStoredValue& value, std::string& scratch) {
  // Only exact digits: a float's print is the decoding's to round.
  if (!value.Exact) return std::nullopt;
  if (value.Shape == ssBlank) return kPlainNone;
  if (value.Shape != ssDigits) return std::nullopt;
  // A point, a "+" and more digits than the kind holds are read by the
  // decoding's own rules.
  const TStoredDigits& digits = value.Digits;
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  if (digits.Point || digits.Plus || digits.Whole.empty() || whole.size() > kDigits)
    return std::nullopt;
  scratch.clear();
  if (whole.empty()) {
    scratch += '0';
  } else {
    if (digits.Negative) scratch += '-';
    scratch.append(whole);
  }
  return Text(scratch);
}

}  // namespace

TValueText PlainText(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  const char* text = static_cast<const char*>(native);
  return {ckText, {text, ::strnlen(text, static_cast<std::size_t>(size) + 1)}};
}

TValueText PlainInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int16_t>(native, scratch);
}

TValueText PlainUInt16(const void* native, std::int32_t, const TFormContext&,
                       std::string& scratch) {
  return IntegerText<std::uint16_t>(native, scratch);
}

TValueText PlainInt32(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int32_t>(native, scratch);
}

TValueText PlainInt64(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int64_t>(native, scratch);
}

TValueText PlainBoolean(const void* native, std::int32_t, const TFormContext&, std::string&) {
  return {ckText, Load<std::int16_t>(native) != 0 ? "True" : "False"};
}

TValueText PlainDouble(const void* native, std::int32_t, const TFormContext& context,
                       std::string& scratch) {
  scratch = FloatToStrGeneral(Load<double>(native), context.Settings.DecimalSeparator);
  return Text(scratch);
}

TValueText PlainAmount(const void* native, std::int32_t, const TFormContext& context,
                       std::string& scratch) {
  scratch = ScaledBcdToStr(Load<std::int64_t>(native), context.Settings.DecimalSeparator);
  return Text(scratch);
}

TValueText PlainDayNumber(const void* native, std::int32_t, const TFormContext& context,
                          std::string& scratch) {
  const auto day = Load<std::int32_t>(native);
  if (day < kFirstDay || day > kLastDay) return kPlainNone;
  scratch = DateToStr(DayNumberToDate(day), context.Settings);
  return Text(scratch);
}

TValueText PlainTimeOfDay(const void* native, std::int32_t, const TFormContext& context,
                          std::string& scratch) {
  const auto ms = Load<std::int32_t>(native);
  if (ms < 0 || ms >= static_cast<std::int32_t>(kMillisecondsPerDay)) return kPlainNone;
  scratch =
      FormatDateTime(context.Settings.LongTimeFormat, ms / kMillisecondsPerDay, context.Settings);
  return Text(scratch);
}

TValueText PlainDateTime(const void* native, std::int32_t, const TFormContext& context,
                         std::string& scratch) {
  const auto value = Load<double>(native);
  if (!IsDateInRange(value)) return kPlainNone;
  scratch = DateTimeToStr(value, context.Settings);
  return Text(scratch);
}

TValueText PlainBytes(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  return {ckBinary, {static_cast<const char*>(native), static_cast<std::size_t>(size)}};
}

TValueText PlainVarBytes(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  const auto length = std::min<std::int32_t>(Load<std::uint16_t>(native), size);
  return {ckBinary, {static_cast<const char*>(native) + 2, static_cast<std::size_t>(length)}};
}

TValueText PlainNothing(const void*, std::int32_t, const TFormContext&, std::string&) {
  return kPlainNone;
}

std::optional<TValueText> PlainStoredText(const TStoredValue& value, const TFormContext&,
                                          std::string&) {
  if (value.Shape == ssBlank) return kPlainNone;
  if (value.Shape != ssText) return std::nullopt;
  return TValueText{ckText, value.Text};
}

std::optional<TValueText> PlainStoredSmallint(const TStoredValue& value, const TFormContext&,
                                              std::string& scratch) {
  return PlainStoredWhole<4>(value, scratch);
}

std::optional<TValueText> PlainStoredInteger(const TStoredValue& value, const TFormContext&,
                                             std::string& scratch) {
  return PlainStoredWhole<9>(value, scratch);
}

std::optional<TValueText> PlainStoredLargeint(const TStoredValue& value, const TFormContext&,
                                              std::string& scratch) {
  return PlainStoredWhole<18>(value, scratch);
}

std::optional<TValueText> PlainStoredFloat(const TStoredValue& value, const TFormContext& context,
                                           std::string& scratch) {
  if (value.Shape == ssBlank) return kPlainNone;
  if (value.Shape != ssDigits || value.Digits.Whole.empty()) return std::nullopt;
  // The general format prints the double read from at most 15 significant
  // digits with the digits themselves, in fixed notation while the
  // exponent lies in -5..14.
  const std::string_view whole = WithoutLeadingZeros(value.Digits.Whole);
  const std::string_view fraction = WithoutTrailingZeros(value.Digits.Fraction);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  scratch.clear();
  if (significant == 0) {
    scratch += '0';
    return Text(scratch);
  }
  if (significant > 15 || (whole.empty() && leadingZeros > 4)) return std::nullopt;
  if (value.Digits.Negative) scratch += '-';
  if (whole.empty()) scratch += '0';
  scratch.append(whole);
  if (!fraction.empty()) scratch += context.Settings.DecimalSeparator;
  scratch.append(fraction);
  return Text(scratch);
}

std::optional<TValueText> PlainStoredDay(const TStoredValue& value, const TFormContext& context,
                                         std::string& scratch) {
  if (value.Shape == ssBlank) return kPlainNone;
  if (value.Shape != ssDay || context.ShortDate == nullptr) return std::nullopt;
  scratch.clear();
  context.ShortDate->Append(scratch, value.Day.Year, value.Day.Month, value.Day.Day);
  return Text(scratch);
}

std::optional<TValueText> PlainStoredLogical(const TStoredValue& value, const TFormContext&,
                                             std::string&) {
  if (value.Shape == ssBlank) return kPlainNone;
  if (value.Shape != ssLogical) return std::nullopt;
  return TValueText{ckText, value.Logical ? "True" : "False"};
}

std::optional<TValueText> DecodedOnly(const TStoredValue&, const TFormContext&, std::string&) {
  return std::nullopt;
}

}  // namespace varkelo
