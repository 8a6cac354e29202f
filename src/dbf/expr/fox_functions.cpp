/*
 * Implements the FoxPro key functions as operations of the expression compiler. Each reads its
 * arguments from rec.Args and appends its result to rec.Res. A text argument is read through
 * TextArg. A number argument is a raw 4-byte integer or 8-byte double loaded from its buffer. The
 * text functions append bytes, VAL puts a double, and the IIF variants copy the chosen argument's
 * buffer unchanged. DTOC and TTOC build their digits with AppendDateStr and DecodeTime.
 */
#include "dbf/expr/fox_functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "dbf/core/dbf_common.h"
#include "dbf/expr/expr_support.h"

namespace varkelo {

namespace {

std::string_view TextArg(const TExpressionRec& rec, std::size_t i) {
  return rec.Args[i].Text();
}

std::int32_t IntegerArg(const TExpressionRec& rec, std::size_t i) {
  return LoadRaw<std::int32_t>(rec.Args[i].Data());
}

void PutText(TExpressionRec& rec, std::string_view text) {
  rec.Res->Append(text.data(), text.size());
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

template <bool Left>
void Pad(TExpressionRec& rec) {
  const std::string_view text = TextArg(rec, 0);
  // A negative width clamps to 0 and gives an empty result. Examples: PADL("abc", 5, "*") gives
  // "**abc", and PADR("abcdef", 3) gives "abc".
  const auto width = static_cast<std::size_t>(std::clamp(IntegerArg(rec, 1), 0, kMaxTextWidth));
  const std::string_view filler = rec.ArgCount() > 2 ? TextArg(rec, 2) : std::string_view(" ");
  // An empty filler argument falls back to a blank.
  const char fill = filler.empty() ? ' ' : filler.front();
  // The text is cut to width first, so width - padded.size() can never go below zero.
  std::string padded(text.substr(0, width));
  if (Left)
    padded.insert(0, width - padded.size(), fill);
  else
    padded.append(width - padded.size(), fill);
  PutText(rec, padded);
}

std::size_t CountArg(const TExpressionRec& rec, std::size_t i, std::size_t limit) {
  const std::int32_t count = IntegerArg(rec, i);
  // Capping at limit keeps the substr calls of LEFT and RIGHT inside the text.
  return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), limit);
}

void AppendTwoDigits(std::string& out, int value) {
  // Only the last two digits are written: 7 gives "07" and 123 gives "23".
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// Whether a number the conversion finds out of range is too small rather
// than too large: a negative exponent, or no digit above 0 before the point.
bool Underflows(const std::string& number) {
  // A negative exponent such as "1e-400" is always taken as too small.
  if (number.find("e-") != std::string::npos) return true;
  // The whole part is everything before '.' or 'e'. For "0.000001" it is "0", which has no digit
  // above 0, so the number counts as too small.
  const std::string whole = number.substr(0, number.find_first_of(".e"));
  return whole.find_first_of("123456789") == std::string::npos;
}

template <std::size_t Size>
void IifFixed(TExpressionRec& rec) {
  // The condition is the first byte of argument 0. Size must match the layout of the chosen
  // argument's buffer.
  const std::size_t chosen = rec.Args[0].Data()[0] != 0 ? 1 : 2;
  rec.Res->Append(rec.Args[chosen].Data(), Size);
}

}  // namespace

void FuncAllTrim(TExpressionRec& rec) {
  PutText(rec, WithoutTrailingBlanks(WithoutLeadingBlanks(TextArg(rec, 0))));
}

void FuncLTrim(TExpressionRec& rec) {
  PutText(rec, WithoutLeadingBlanks(TextArg(rec, 0)));
}

void FuncRTrim(TExpressionRec& rec) {
  PutText(rec, WithoutTrailingBlanks(TextArg(rec, 0)));
}

void FuncPadLeft(TExpressionRec& rec) {
  Pad<true>(rec);
}

void FuncPadRight(TExpressionRec& rec) {
  Pad<false>(rec);
}

void FuncLeft(TExpressionRec& rec) {
  const std::string_view text = TextArg(rec, 0);
  PutText(rec, text.substr(0, CountArg(rec, 1, text.size())));
}

void FuncRight(TExpressionRec& rec) {
  const std::string_view text = TextArg(rec, 0);
  PutText(rec, text.substr(text.size() - CountArg(rec, 1, text.size())));
}

void FuncVal(TExpressionRec& rec) {
  const std::string_view text = WithoutLeadingBlanks(TextArg(rec, 0));
  // The number's own characters, without a "+" (which the conversion refuses).
  std::string number;
  std::size_t i = 0;
  const auto digits = [&] {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++];
  };
  // A '-' is kept and a '+' is skipped, so "+12" and "12" both give 12.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  digits();
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    digits();
  }
  // An exponent is taken only when a digit follows the 'e' and its optional sign. So "12e" gives
  // 12, and "1E+5" becomes "1e5".
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t at = i + 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number += 'e';
      if (text[i + 1] == '-') number += '-';
      i = at;
      digits();
    }
  }
  double value = 0;
  // std::from_chars ignores the locale. If number is empty or only "-" (text like "abc"), it
  // reports invalid_argument, and the result is 0.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Too large a number is infinite, too small a one 0; none at all is 0.
  if (error == std::errc::result_out_of_range)
    value = Underflows(number) ? 0.0 : (number.front() == '-' ? -HUGE_VAL : HUGE_VAL);
  else if (error != std::errc())
    value = 0;
  rec.Res->Put(value);
}

void FuncDtocSortable(TExpressionRec& rec) {
  std::string text;
  AppendDateStr(text, LoadRaw<double>(rec.Args[0].Data()));
  PutText(rec, text);
}

void FuncTtocSortable(TExpressionRec& rec) {
  const double value = LoadRaw<double>(rec.Args[0].Data());
  std::string text;
  AppendDateStr(text, value);
  // Hour, minute and second follow the date as two digits each, with no separators.
  const TTimeParts time = DecodeTime(value);
  AppendTwoDigits(text, time.Hour);
  AppendTwoDigits(text, time.Minute);
  AppendTwoDigits(text, time.Second);
  PutText(rec, text);
}

void FuncIifText(TExpressionRec& rec) {
  // Argument 1 is taken when the condition byte is non-zero, otherwise argument 2.
  PutText(rec, TextArg(rec, rec.Args[0].Data()[0] != 0 ? 1 : 2));
}

void FuncIifInteger(TExpressionRec& rec) {
  IifFixed<4>(rec);
}

void FuncIifLargeInt(TExpressionRec& rec) {
  IifFixed<8>(rec);
}

void FuncIifFloat(TExpressionRec& rec) {
  IifFixed<8>(rec);
}

void FuncIifDateTime(TExpressionRec& rec) {
  IifFixed<8>(rec);
}

void FuncIifBoolean(TExpressionRec& rec) {
  IifFixed<1>(rec);
}

void FuncBinToC(TExpressionRec& rec) {
  const std::int32_t value = IntegerArg(rec, 0);
  const std::int32_t asked = rec.ArgCount() > 1 ? IntegerArg(rec, 1) : 4;
  // Any size other than 1, 2 or 8, including 0 or a negative one, becomes 4.
  const int size = asked == 1 || asked == 2 || asked == 8 ? asked : 4;
  const std::uint64_t signBit = std::uint64_t{1} << (8 * size - 1);
  // The value is sign-extended through int64_t, so an 8-byte result carries the sign in its high
  // bytes. Flipping the top bit of the chosen size makes, for size 4, 0 give 80 00 00 00, 1 give
  // 80 00 00 01 and -1 give 7F FF FF FF.
  const std::uint64_t bits = static_cast<std::uint64_t>(std::int64_t{value}) ^ signBit;
  char bytes[8];
  // Bytes are written most significant first. For size 1, only the low 8 bits of the value remain.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(bits >> (8 * (size - 1 - i)));
  rec.Res->Append(bytes, static_cast<std::size_t>(size));
}

}  // namespace varkelo
