// A value as a table keeps it in text, found in a record without decoding:
// characters, the text of a decimal number, a YYYYMMDD day, a logical
// letter. A table's reader of many records says which of these its stored
// bytes hold; the field kinds' forms (field_kind_traits.h) give the text of
// it or leave the value to the decoding.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/date_time.h"

namespace varkelo {

enum TStoredShape : std::uint8_t {
  // Blanks, or a logical never set: no value.
  ssBlank,
  ssText,
  // A decimal number as stored: right-aligned digits, blanks (no value),
  // the "*" fill of a value too wide for its field (no value known), or a
  // text that is none of these and only the decoding reads.
  ssNumber,
  ssDay,
  ssLogical,
};

struct TStoredValue {
  TStoredShape Shape = ssBlank;
  // ssText: the characters, without the padding and up to a zero byte;
  // ssNumber: the stored text; ssDay: the eight digits.
  std::string_view Text;
  // Numbers: the digits are the value itself (dBase N), not the print of a
  // binary float (F); Scale places after the point.
  bool Exact = false;
  std::int32_t Scale = 0;
  TDateParts Day;
  bool Logical = false;
};

// A stored number's text, exact digits or a float's print, with `scale`
// places, into `value`; member by member, as readers of a million numbers
// set them.
inline void SetStoredNumber(TStoredValue& value, std::string_view text, bool exact,
                            std::int32_t scale) {
  value.Shape = ssNumber;
  value.Text = text;
  value.Exact = exact;
  value.Scale = scale;
}

// The parts of a decimal number as a table stores it ("  -012.500"): the
// sign, the digits before the point and those after it.
struct TStoredDigits {
  bool Negative = false;
  // Digits before the point, leading zeros kept; after it, trailing zeros kept.
  std::string_view Whole;
  std::string_view Fraction;
  // A "+" came before the digits.
  bool Plus = false;
  // The text has a point.
  bool Point = false;
};

// Optional blanks, an optional sign, digits with at most one point, optional
// blanks, and at least one digit; false for any other text.
bool SplitStoredDigits(std::string_view text, TStoredDigits& digits);

// Blanks only (or nothing).
bool IsBlankText(std::string_view text);
// Past the blanks before a right-aligned number, skipped eight at a time.
inline const char* SkipStoredBlanks(const char* p, const char* end) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::uint64_t word = 0;
  while (end - p >= 8 && (std::memcpy(&word, p, 8), word == kEightBlanks)) p += 8;
  while (p < end && *p == ' ') ++p;
  return p;
}

inline std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

inline std::string_view WithoutTrailingZeros(std::string_view digits) {
  while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
  return digits;
}

}  // namespace varkelo
