// Values taken straight from their stored text, for readers of many records
// (the record export, the copy run): character text, decimal numbers,
// YYYYMMDD dates and logicals, the forms the field type table marks. Each gives the canonical form
// of data/canonical_value.h or declines, and the field's own reading then decides, so both ways
// give the same value (a test holds them against each other over tables of every field kind).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "data/canonical_value.h"
#include "dbf/core/dbf_common.h"
#include "dbf/fields/field_def.h"

namespace varkelo {

// The form a field's value may be taken from when read as `kind`; sfNone
// when only the decoding reads it.
TStoredForm StoredFormOf(const TDbfFieldDef& def, TFieldType kind);

struct TStoredValue {
  TCanonicalKind Kind;
  // The canonical form: inside the stored bytes (text) or in the scratch.
  std::string_view Text;
};

// Where the first zero byte is, or the size: eight bytes are looked at a
// time, since texts are short and a zero among them is rare.
inline std::size_t FirstZero(std::string_view text) {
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

// Blank-padded character text without its trailing blanks, and at most
// `size` bytes of it; none when it is all blanks. It may hold a zero byte.
inline std::optional<std::string_view> UnpaddedText(std::string_view stored, std::int32_t size) {
  // Blank padding is often long: skipped eight bytes at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::size_t end = stored.size();
  while (end >= 8 && LoadRaw<std::uint64_t>(stored.data() + end - 8) == kEightBlanks) end -= 8;
  while (end > 0 && stored[end - 1] == ' ') --end;
  if (end == 0) return std::nullopt;
  return stored.substr(0, std::min<std::size_t>(end, static_cast<std::size_t>(std::max(size, 0))));
}

// The value of blank-padded character text: trailing blanks dropped, all
// blanks is no value, the text ends at a zero byte and holds at most `size`
// bytes. Inline, for the readers that take every record's text from here.
inline TStoredValue StoredText(std::string_view stored, std::int32_t size) {
  const std::optional<std::string_view> text = UnpaddedText(stored, size);
  if (!text) return {ckNull, {}};
  return {ckText, text->substr(0, FirstZero(*text))};
}

// The value of the stored bytes (the field's read width) in canonical form;
// nullopt when the decoding must read it. `def` gives the field's size and
// scale; `scratch` holds forms that are not the stored bytes themselves.
// The same appended to `out`: nothing appended when it returns nullopt.
std::optional<TCanonicalKind> AppendStoredValue(TStoredForm form, std::string_view stored,
                                                const TDbfFieldDef& def, std::string& out);

// The day of stored YYYYMMDD digits; none for any other text or no real day.
std::optional<TDateParts> StoredDate(std::string_view stored);
// A stored logical: none for blanks and "?" (never set); T, t, Y and y are
// true, any other byte false.
std::optional<bool> StoredLogical(std::string_view stored);

std::optional<TStoredValue> ReadStoredValue(TStoredForm form, std::string_view stored,
                                            const TDbfFieldDef& def, std::string& scratch);

}  // namespace varkelo
