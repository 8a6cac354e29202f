#include "dbf/fields/stored_value.h"

#include <algorithm>

#include "base/date_time.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/stored_digits.h"

namespace varkelo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where the first zero byte is, or the size: eight bytes are looked at a
// time, since texts are short and a zero among them is rare.
std::size_t FirstZero(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const auto word = LoadRaw<std::uint64_t>(text.data() + at);
    if (((word - kOnes) & ~word & kHighBits) != 0) break;
  }
  while (at < text.size() && text[at] != '\0') ++at;
  return at;
}

// Blank-padded text: trailing blanks dropped, all blanks is no value, the
// text ends at a zero byte and holds at most `size` bytes.
TStoredValue StoredText(std::string_view stored, std::int32_t size) {
  // Blank padding is often long: skipped eight bytes at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::size_t end = stored.size();
  while (end >= 8 && LoadRaw<std::uint64_t>(stored.data() + end - 8) == kEightBlanks) end -= 8;
  while (end > 0 && stored[end - 1] == ' ') --end;
  if (end == 0) return {ckNull, {}};
  const std::string_view text =
      stored.substr(0, std::min<std::size_t>(end, static_cast<std::size_t>(std::max(size, 0))));
  return {ckText, text.substr(0, FirstZero(text))};
}

// The number a decimal text spells, as the canonical form prints the double
// read from it ("  -012.500" gives -12.5): at most 15 significant digits
// read back exactly, so the shortest digits are the text's own. Declines
// any other text (an exponent, more digits, a magnitude printed with an
// exponent, no digits).
std::optional<TCanonicalKind> AppendStoredDecimal(std::string_view text, std::string& out) {
  const std::optional<TStoredDigits> digits = SplitStoredDigits(text);
  if (!digits) return std::nullopt;
  const std::string_view whole = WithoutLeadingZeros(digits->Whole);
  const std::string_view fraction = WithoutTrailingZeros(digits->Fraction);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  // Below 1e-7 or from 1e21 on the canonical form has an exponent.
  if (significant > 15 || whole.size() > 21 || (whole.empty() && leadingZeros >= 7 && significant))
    return std::nullopt;
  // Minus zero prints as "-0".
  if (digits->Negative) out += '-';
  if (whole.empty())
    out += '0';
  else
    out.append(whole);
  if (!fraction.empty()) {
    out += '.';
    out.append(fraction);
  }
  return ckNumber;
}

// A logical: blank or "?" (never set) is none; T, t, Y and y are true, any
// other letter false.
TCanonicalKind AppendStoredLogical(std::string_view stored, std::string& out) {
  const std::optional<bool> value = StoredLogical(stored);
  if (!value) return ckNull;
  out += *value ? "true" : "false";
  return ckBoolean;
}

// YYYYMMDD of a real day; any other text is left to the decoding.
std::optional<TCanonicalKind> AppendStoredDate(std::string_view stored, std::string& out) {
  if (!StoredDate(stored)) return std::nullopt;
  // The digits are the canonical ones already.
  out.append(stored.substr(0, 4));
  out += '-';
  out.append(stored.substr(4, 2));
  out += '-';
  out.append(stored.substr(6, 2));
  return ckDate;
}

}  // namespace

std::optional<TDateParts> StoredDate(std::string_view stored) {
  if (stored.size() != 8 || !std::all_of(stored.begin(), stored.end(), IsDigit))
    return std::nullopt;
  const auto number = [&stored](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (stored[i] - '0');
    return value;
  };
  const TDateParts date{number(0, 4), number(4, 2), number(6, 2)};
  if (!IsValidDate(date.Year, date.Month, date.Day)) return std::nullopt;
  return date;
}

std::optional<bool> StoredLogical(std::string_view stored) {
  while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
  if (stored.empty() || stored.front() == '?') return std::nullopt;
  const char c = stored.front();
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

TStoredForm StoredFormOf(const TDbfFieldDef& def, TFieldType kind) {
  if (def.Traits() == nullptr) return sfNone;
  const TStoredForm form = def.Traits()->StoredForm;
  const bool number =
      kind == ftSmallint || kind == ftInteger || kind == ftLargeint || kind == ftFloat;
  if ((form == sfText && kind == ftString) || (form == sfDecimal && kind == ftFloat) ||
      (form == sfExactDecimal && number) ||
      (form == sfDate && kind == ftDate && def.ReadWidth() == 8) ||
      (form == sfLogical && kind == ftBoolean))
    return form;
  return sfNone;
}

std::optional<TCanonicalKind> AppendStoredValue(TStoredForm form, std::string_view stored,
                                                const TDbfFieldDef& def, std::string& out) {
  switch (form) {
    case sfText: {
      const TStoredValue text = StoredText(stored, def.Size());
      out.append(text.Text);
      return text.Kind;
    }
    case sfDecimal:
      return AppendStoredDecimal(stored, out);
    case sfExactDecimal:
      return AppendCanonicalDecimal(stored, def.Precision(), out);
    case sfDate:
      return AppendStoredDate(stored, out);
    case sfLogical:
      return AppendStoredLogical(stored, out);
    case sfNone:
      break;
  }
  return std::nullopt;
}

std::optional<TStoredValue> ReadStoredValue(TStoredForm form, std::string_view stored,
                                            const TDbfFieldDef& def, std::string& scratch) {
  if (form == sfText) return StoredText(stored, def.Size());
  scratch.clear();
  const std::optional<TCanonicalKind> kind = AppendStoredValue(form, stored, def, scratch);
  if (!kind) return std::nullopt;
  return TStoredValue{*kind, scratch};
}

}  // namespace varkelo
