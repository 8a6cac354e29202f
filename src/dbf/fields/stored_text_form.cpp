// The text forms of stored numbers, dates and logicals.
#include "dbf/fields/stored_text_form.h"

#include <algorithm>
#include <cstring>

#include "dbf/fields/stored_digits.h"
#include "dbf/fields/stored_value.h"

namespace varkelo {

namespace {

// Digits a whole number of the kind always holds.
std::size_t WholeDigitsOf(TFieldType kind) {
  switch (kind) {
    case ftSmallint:
      return 4;
    case ftInteger:
      return 9;
    case ftLargeint:
      return 18;
    default:
      return 0;
  }
}

bool IsBlank(std::string_view stored) {
  return std::all_of(stored.begin(), stored.end(), [](char c) { return c == ' '; });
}

// A whole number printed as its integer: no leading zeros, no sign on zero.
// Declines a point, a "+" and more digits than the kind holds, which the
// decoding reads by rules of its own.
bool AppendWholeNumber(const TStoredDigits& digits, TFieldType kind, std::string& out) {
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  if (WholeDigitsOf(kind) == 0 || digits.Point || digits.Plus || digits.Whole.empty() ||
      whole.size() > WholeDigitsOf(kind))
    return false;
  if (whole.empty()) {
    out += '0';
    return true;
  }
  // At most 18 digits and the sign, appended at once.
  char text[20];
  char* p = text;
  if (digits.Negative) *p++ = '-';
  std::memcpy(p, whole.data(), whole.size());
  out.append(text, static_cast<std::size_t>(p - text) + whole.size());
  return true;
}

// A decimal number as the general format prints the double read from it:
// at most 15 significant digits read back exactly, so the digits are the
// text's own, in fixed notation while the exponent lies in -5..14.
bool AppendGeneralNumber(const TStoredDigits& digits, char separator, std::string& out) {
  if (digits.Whole.empty()) return false;
  const std::string_view whole = WithoutLeadingZeros(digits.Whole);
  const std::string_view fraction = WithoutTrailingZeros(digits.Fraction);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  if (significant == 0) {
    out += '0';
    return true;
  }
  if (significant > 15 || (whole.empty() && leadingZeros > 4)) return false;
  // At most 15 digits besides four zeros, a sign, a zero and a separator,
  // appended at once.
  char text[24];
  char* p = text;
  if (digits.Negative) *p++ = '-';
  if (whole.empty()) *p++ = '0';
  for (const char c : whole) *p++ = c;
  if (!fraction.empty()) *p++ = separator;
  for (const char c : fraction) *p++ = c;
  out.append(text, static_cast<std::size_t>(p - text));
  return true;
}

}  // namespace

bool AppendStoredTextForm(TStoredForm form, TFieldType kind, std::string_view stored,
                          const TTextFormSettings& settings, std::string& out) {
  switch (form) {
    case sfExactDecimal:
    case sfDecimal: {
      // Blanks are no value: an empty text.
      if (IsBlank(stored)) return true;
      const std::optional<TStoredDigits> digits = SplitStoredDigits(stored);
      if (!digits) return false;
      if (kind == ftFloat) return AppendGeneralNumber(*digits, settings.DecimalSeparator, out);
      return AppendWholeNumber(*digits, kind, out);
    }
    case sfDate: {
      if (IsBlank(stored)) return true;
      const std::optional<TDateParts> date = StoredDate(stored);
      if (!date || !settings.ShortDate) return false;
      settings.ShortDate->Append(out, date->Year, date->Month, date->Day);
      return true;
    }
    case sfLogical:
      if (const std::optional<bool> value = StoredLogical(stored)) out += *value ? "True" : "False";
      return true;
    case sfText:
    case sfNone:
      break;
  }
  return false;
}

}  // namespace varkelo
