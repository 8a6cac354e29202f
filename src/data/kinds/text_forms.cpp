#include "data/kinds/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "base/exceptions.h"
#include "base/same_text.h"
#include "data/kinds/messages.h"

namespace varkelo {

namespace {

struct TScientific {
  bool Negative = false;
  std::string Mantissa;  // the digits, without the point
  int Exponent = 0;
};

// [-]d.ddd...e(+|-)xx, as std::to_chars writes it, taken apart.
TScientific SplitScientific(const char* p, const char* end) {
  TScientific parts;
  parts.Negative = *p == '-';
  if (parts.Negative) ++p;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') parts.Mantissa.push_back(*p);
  ++p;  // 'e'
  if (p < end && *p == '+') ++p;
  std::from_chars(p, end, parts.Exponent);
  return parts;
}

// Rounds to `digits` digits, halves away from zero, from far more digits
// than kept, so that the rounding sees the exact tail.
TScientific RoundedScientific(double value, int digits) {
  constexpr int kWideDigits = 40;
  char buffer[72];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, kWideDigits);
  TScientific parts = SplitScientific(buffer, end);
  std::string& mantissa = parts.Mantissa;
  const bool roundUp = mantissa[static_cast<std::size_t>(digits)] >= '5';
  mantissa.resize(static_cast<std::size_t>(digits));
  if (roundUp) {
    std::size_t i = mantissa.size();
    while (i > 0 && mantissa[i - 1] == '9') mantissa[--i] = '0';
    if (i == 0) {
      mantissa.insert(mantissa.begin(), '1');
      mantissa.pop_back();
      ++parts.Exponent;
    } else {
      ++mantissa[i - 1];
    }
  }
  return parts;
}

// Most numbers of a table are amounts with a few decimals. When the value is
// the double nearest to m / 10^k, with |m| below 10^15 and k at most 4, that
// decimal is its rounding to 15 digits (two decimals of at most 15 digits
// never share a double), and it is written here from the integer m. False
// when the value is no such amount.
bool AppendAmount(double value, char decimalSeparator, std::string& out) {
  constexpr double kScales[] = {1, 10, 100, 1000, 10000};
  constexpr double kLimit = 1e15;
  for (std::size_t decimals = 0; decimals < std::size(kScales); ++decimals) {
    const double scaled = value * kScales[decimals];
    if (!(std::fabs(scaled) < kLimit)) return false;
    const double whole = std::nearbyint(scaled);
    if (whole / kScales[decimals] != value) continue;
    const auto magnitude = static_cast<std::uint64_t>(std::fabs(whole));
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    if (value < 0) out += '-';
    if (text.size() <= decimals) {
      out += '0';
      out += decimalSeparator;
      out.append(decimals - text.size(), '0');
    } else {
      out.append(text.substr(0, text.size() - decimals));
      if (decimals > 0) out += decimalSeparator;
    }
    std::string_view fraction = text.substr(text.size() - std::min(text.size(), decimals));
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    out.append(fraction);
    if (out.back() == decimalSeparator) out.pop_back();
    return true;
  }
  return false;
}

// A double lies within half a unit of its 16th significant digit of the
// shortest text that reads back as it; when that text has at most 15
// digits, it is therefore the value rounded to them, and no half can arise.
constexpr int kShortestIsRoundedUpTo = 15;

}  // namespace

std::string FloatToStrGeneral(double value, char decimalSeparator, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  digits = std::clamp(digits, 1, 30);
  if (digits == kShortestIsRoundedUpTo) {
    std::string out;
    if (AppendAmount(value, decimalSeparator, out)) return out;
  }
  char buffer[40];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  TScientific parts = SplitScientific(buffer, end);
  if (digits > kShortestIsRoundedUpTo || parts.Mantissa.size() > static_cast<std::size_t>(digits))
    parts = RoundedScientific(value, digits);
  const bool negative = parts.Negative;
  const int exponent = parts.Exponent;
  std::string& mantissa = parts.Mantissa;
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < digits) {
    if (exponent < 0) {
      out += '0';
      out += decimalSeparator;
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += mantissa;
    } else {
      const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (mantissa.size() <= integerDigits) {
        out += mantissa;
        out.append(integerDigits - mantissa.size(), '0');
      } else {
        out.append(mantissa, 0, integerDigits);
        out += decimalSeparator;
        out.append(mantissa, integerDigits);
      }
    }
    return out;
  }
  out += mantissa[0];
  if (mantissa.size() > 1) {
    out += decimalSeparator;
    out.append(mantissa, 1);
  }
  out += 'E';
  char exponentText[8];
  const auto [exponentEnd, exponentError] =
      std::to_chars(exponentText, exponentText + sizeof exponentText, exponent);
  out.append(exponentText, exponentEnd);
  return out;
}

std::string ScaledBcdToStr(std::int64_t scaled, char decimalSeparator) {
  const bool negative = scaled < 0;
  // Magnitude in unsigned arithmetic so the most negative value has one too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string out = negative ? "-" : "";
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude / 10000);
  out.append(digits, end);
  std::uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string decimals(4, '0');
    for (int i = 3; i >= 0; --i, fraction /= 10)
      decimals[static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
    while (decimals.back() == '0') decimals.pop_back();
    out += decimalSeparator;
    out += decimals;
  }
  return out;
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int32_t StrToInt(std::string_view text) {
  const std::optional<std::int64_t> value = TryStrToInt64(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(FormatMessage(kSInvalidInteger, {text}));
  return static_cast<std::int32_t>(*value);
}

std::optional<double> TryStrToFloat(std::string_view text, char decimalSeparator) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::string plain;
  plain.reserve(text.size());
  for (const char c : text) {
    if (c == decimalSeparator)
      plain.push_back('.');
    else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')
      plain.push_back(c);
    else
      return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::optional<double> TryStrToTime(std::string_view text, const TFormatSettings& settings) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && count < 4) {
    const auto [next, ec] = std::from_chars(p, end, parts[count]);
    if (ec != std::errc() || parts[count] < 0) return std::nullopt;
    ++count;
    p = next;
    if (p == end) break;
    const bool millis = count == 3 && *p == '.';
    if (!millis && *p != settings.TimeSeparator && *p != ':') return std::nullopt;
    if (++p == end) return std::nullopt;
  }
  if (count == 0 || p != end) return std::nullopt;
  const std::optional<TDateTime> time = TryEncodeTime(parts[0], parts[1], parts[2], parts[3]);
  if (!time) return std::nullopt;
  return *time;
}

std::optional<double> TryStrToDateTime(std::string_view text, const TFormatSettings& settings) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t blank = text.find(' ');
  TDateTime date = 0;
  if (!TryStrToDate(std::string(text.substr(0, blank)), settings, date)) return std::nullopt;
  if (blank == std::string_view::npos) return date;
  const std::optional<double> time = TryStrToTime(text.substr(blank + 1), settings);
  if (!time) return std::nullopt;
  // Before 30 Dec 1899 the day count is negative and the time is counted away from it.
  return date < 0 ? date - *time : date + *time;
}

std::int64_t IntegerOfText(std::string_view text) {
  const std::optional<std::int64_t> number = TryStrToInt64(text);
  if (!number) throw EConvertError(FormatMessage(kSInvalidInteger, {text}));
  return *number;
}

double FloatOfText(std::string_view text, char decimalSeparator) {
  const std::optional<double> number = TryStrToFloat(text, decimalSeparator);
  if (!number) throw EConvertError(FormatMessage(kSInvalidFloat, {text}));
  return *number;
}

bool BooleanOfText(std::string_view text, std::string_view fieldName) {
  const auto isPrefixOf = [text](std::string_view word) {
    return text.size() <= word.size() && SameText(text, word.substr(0, text.size()));
  };
  // dBase logicals take Y and N as well as T and F.
  if (isPrefixOf("True") || isPrefixOf("Yes")) return true;
  if (isPrefixOf("False") || isPrefixOf("No")) return false;
  throw EConvertError(FormatMessage(kSInvalidBoolean, {text, fieldName}));
}

double DateOfText(std::string_view text, const TFormatSettings& settings) {
  TDateTime date = 0;
  if (!TryStrToDate(std::string(text), settings, date))
    throw EConvertError(FormatMessage(kSInvalidDate, {text}));
  return date;
}

double TimeOfText(std::string_view text, const TFormatSettings& settings) {
  const std::optional<double> time = TryStrToTime(text, settings);
  if (!time) throw EConvertError(FormatMessage(kSInvalidDateTime, {text}));
  return *time;
}

double DateTimeOfText(std::string_view text, const TFormatSettings& settings) {
  const std::optional<double> moment = TryStrToDateTime(text, settings);
  if (!moment) throw EConvertError(FormatMessage(kSInvalidDateTime, {text}));
  return *moment;
}

std::string DateToStr(double value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string DateTimeToStr(double value, const TFormatSettings& settings) {
  std::string out = DateToStr(value, settings);
  if (value - std::trunc(value) != 0) {
    out += ' ';
    out += FormatDateTime(settings.LongTimeFormat, value, settings);
  }
  return out;
}

}  // namespace varkelo
