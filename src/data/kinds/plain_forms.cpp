// The wizard's text forms of native values and of stored ones.
#include "data/kinds/plain_forms.h"

#include <algorithm>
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

template <typename T>
void IntegerText(const void* native, std::string& scratch, TValueText& out) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Load<T>(native));
  scratch.assign(digits, end);
  out = {ckText, scratch};
}

// Before 30 Dec 1899 the time of day counts away from zero: the day is the
// whole part.
bool IsDateInRange(double value) {
  return std::isfinite(value) && std::trunc(value) >= static_cast<double>(kFirstDay - kDateDelta) &&
         value < static_cast<double>(kLastDay - kDateDelta + 1);
}

// A whole number within the `kDigits` digits its kind always holds.
template <std::size_t kDigits>
bool PlainStoredWhole(const TStoredValue& value, std::string& scratch, TValueText& out) {
  // Only exact digits: a float's print is the decoding's to round.
  if (value.Shape != ssNumber || !value.Exact) return false;
  if (IsBlankText(value.Text)) {
    out = kPlainNone;
    return true;
  }
  TStoredDigits digits;
  if (!SplitStoredDigits(value.Text, digits)) return false;
  // A point, a "+" and more digits than the kind holds are read by the
  // decoding's own rules.
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  if (digits.Point || digits.Plus || digits.Whole.empty() || whole.size() > kDigits) return false;
  scratch.clear();
  if (whole.empty()) {
    scratch += '0';
  } else {
    if (digits.Negative) scratch += '-';
    scratch.append(whole);
  }
  out = {ckText, scratch};
  return true;
}

}  // namespace

void PlainText(const void* native, std::int32_t size, const TFormContext&, std::string&,
               TValueText& out) {
  const char* text = static_cast<const char*>(native);
  out = {ckText, {text, ::strnlen(text, static_cast<std::size_t>(size) + 1)}};
}

void PlainInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int16_t>(native, scratch, out);
}

void PlainUInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                 TValueText& out) {
  IntegerText<std::uint16_t>(native, scratch, out);
}

void PlainInt32(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int32_t>(native, scratch, out);
}

void PlainInt64(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int64_t>(native, scratch, out);
}

void PlainBoolean(const void* native, std::int32_t, const TFormContext&, std::string&,
                  TValueText& out) {
  out = {ckText, Load<std::int16_t>(native) != 0 ? "True" : "False"};
}

void PlainDouble(const void* native, std::int32_t, const TFormContext& context,
                 std::string& scratch, TValueText& out) {
  scratch = FloatToStrGeneral(Load<double>(native), context.Settings.DecimalSeparator);
  out = {ckText, scratch};
}

void PlainAmount(const void* native, std::int32_t, const TFormContext& context,
                 std::string& scratch, TValueText& out) {
  scratch = ScaledBcdToStr(Load<std::int64_t>(native), context.Settings.DecimalSeparator);
  out = {ckText, scratch};
}

void PlainDayNumber(const void* native, std::int32_t, const TFormContext& context,
                    std::string& scratch, TValueText& out) {
  const auto day = Load<std::int32_t>(native);
  if (day < kFirstDay || day > kLastDay) {
    out = kPlainNone;
    return;
  }
  scratch = DateToStr(DayNumberToDate(day), context.Settings);
  out = {ckText, scratch};
}

void PlainTimeOfDay(const void* native, std::int32_t, const TFormContext& context,
                    std::string& scratch, TValueText& out) {
  const auto ms = Load<std::int32_t>(native);
  if (ms < 0 || ms >= static_cast<std::int32_t>(kMillisecondsPerDay)) {
    out = kPlainNone;
    return;
  }
  scratch =
      FormatDateTime(context.Settings.LongTimeFormat, ms / kMillisecondsPerDay, context.Settings);
  out = {ckText, scratch};
}

void PlainDateTime(const void* native, std::int32_t, const TFormContext& context,
                   std::string& scratch, TValueText& out) {
  const auto value = Load<double>(native);
  if (!IsDateInRange(value)) {
    out = kPlainNone;
    return;
  }
  scratch = DateTimeToStr(value, context.Settings);
  out = {ckText, scratch};
}

void PlainBytes(const void* native, std::int32_t size, const TFormContext&, std::string&,
                TValueText& out) {
  out = {ckBinary, {static_cast<const char*>(native), static_cast<std::size_t>(size)}};
}

void PlainVarBytes(const void* native, std::int32_t size, const TFormContext&, std::string&,
                   TValueText& out) {
  const auto length = std::min<std::int32_t>(Load<std::uint16_t>(native), size);
  out = {ckBinary, {static_cast<const char*>(native) + 2, static_cast<std::size_t>(length)}};
}

void PlainNothing(const void*, std::int32_t, const TFormContext&, std::string&, TValueText& out) {
  out = kPlainNone;
}

bool PlainStoredText(const TStoredValue& value, const TFormContext&, std::string&,
                     TValueText& out) {
  if (value.Shape == ssBlank)
    out = kPlainNone;
  else if (value.Shape == ssText)
    out = {ckText, value.Text};
  else
    return false;
  return true;
}

bool PlainStoredSmallint(const TStoredValue& value, const TFormContext&, std::string& scratch,
                         TValueText& out) {
  return PlainStoredWhole<4>(value, scratch, out);
}

bool PlainStoredInteger(const TStoredValue& value, const TFormContext&, std::string& scratch,
                        TValueText& out) {
  return PlainStoredWhole<9>(value, scratch, out);
}

bool PlainStoredLargeint(const TStoredValue& value, const TFormContext&, std::string& scratch,
                         TValueText& out) {
  return PlainStoredWhole<18>(value, scratch, out);
}

bool PlainStoredFloat(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                      TValueText& out) {
  if (value.Shape != ssNumber) return false;
  if (IsBlankText(value.Text)) {
    out = kPlainNone;
    return true;
  }
  TStoredDigits digits;
  if (!SplitStoredDigits(value.Text, digits) || digits.Whole.empty()) return false;
  // The general format prints the double read from at most 15 significant
  // digits with the digits themselves, in fixed notation while the
  // exponent lies in -5..14.
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  const std::string_view fraction = WithoutTrailingZeros(digits.Fraction);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  scratch.clear();
  if (significant == 0) {
    scratch += '0';
    out = {ckText, scratch};
    return true;
  }
  if (significant > 15 || (whole.empty() && leadingZeros > 4)) return false;
  if (digits.Negative) scratch += '-';
  if (whole.empty()) scratch += '0';
  scratch.append(whole);
  if (!fraction.empty()) scratch += context.Settings.DecimalSeparator;
  scratch.append(fraction);
  out = {ckText, scratch};
  return true;
}

bool PlainStoredDay(const TStoredValue& value, const TFormContext& context, std::string& scratch,
                    TValueText& out) {
  if (value.Shape == ssBlank) {
    out = kPlainNone;
    return true;
  }
  if (value.Shape != ssDay || context.ShortDate == nullptr) return false;
  scratch.clear();
  context.ShortDate->Append(scratch, value.Day.Year, value.Day.Month, value.Day.Day);
  out = {ckText, scratch};
  return true;
}

bool PlainStoredLogical(const TStoredValue& value, const TFormContext&, std::string&,
                        TValueText& out) {
  if (value.Shape == ssBlank)
    out = kPlainNone;
  else if (value.Shape == ssLogical)
    out = {ckText, value.Logical ? "True" : "False"};
  else
    return false;
  return true;
}

bool DecodedOnly(const TStoredValue&, const TFormContext&, std::string&, TValueText&) {
  return false;
}

}  // namespace varkelo
