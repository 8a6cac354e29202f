// Reading character text, decimal numbers, dates and logicals from their stored text.
#include "dbf/fields/stored_value.h"

#include <algorithm>

#include "base/date_time.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/stored_digits.h"

namespace varkelo {

namespace {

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
  const char day[] = {stored[0], stored[1], stored[2], stored[3], '-',
                      stored[4], stored[5], '-',       stored[6], stored[7]};
  out.append(day, sizeof day);
  return ckDate;
}

}  // namespace

std::optional<TDateParts> StoredDate(std::string_view stored) {
  if (stored.size() != 8) return std::nullopt;
  int digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    digits[i] = stored[i] - '0';
    if (static_cast<unsigned>(digits[i]) > 9) return std::nullopt;
  }
  const TDateParts date{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                        digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]};
  // Days up to the 28th of a month are in every year but year 0.
  const bool plain =
      date.Year > 0 && date.Month >= 1 && date.Month <= 12 && date.Day >= 1 && date.Day <= 28;
  if (!plain && !IsValidDate(date.Year, date.Month, date.Day)) return std::nullopt;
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
