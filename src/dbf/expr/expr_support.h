// Support routines of the expression compiler's operations: whole-number
// arithmetic without undefined behaviour, exact comparison of mixed numbers,
// the text forms of STR and DTOS, letter case by the ANSI code page (1252)
// and the string comparisons with their pattern form.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace varkelo {

// The widest text a width argument (STR, PADL, PADR) gives: keys are at most
// 240 bytes, and a width read from a damaged file must not claim gigabytes.
inline constexpr int kMaxTextWidth = 65535;

// Overflow wraps around (two's complement). Division truncates toward zero;
// a division by zero gives 0, and the smallest value divided by -1 gives the
// smallest value (the wrapped quotient).
std::int32_t WrapAdd(std::int32_t a, std::int32_t b);
std::int32_t WrapSub(std::int32_t a, std::int32_t b);
std::int32_t WrapMul(std::int32_t a, std::int32_t b);
std::int32_t SafeDiv(std::int32_t a, std::int32_t b);
std::int64_t WrapAdd(std::int64_t a, std::int64_t b);
std::int64_t WrapSub(std::int64_t a, std::int64_t b);
std::int64_t WrapMul(std::int64_t a, std::int64_t b);
std::int64_t SafeDiv(std::int64_t a, std::int64_t b);

// Exact order of a whole number and a double (NaN is unordered).
std::partial_ordering CompareExact(std::int64_t a, double b);

// STR of a float: `decimals` places in fixed notation with "." before them;
// padded on the left to `width` when one was given, cut to `width` (18 when
// not given) when longer; widths above kMaxTextWidth count as that.
void AppendFloatStr(std::string& out, double value, int width, bool hasWidth, int decimals);
// STR of a whole number: its digits (with "-" when negative) without a width;
// with one, exactly width characters, the lowest digits right-aligned and "-"
// in front of them (taking the place of the most significant digit when they
// fill the width); a width of 0 or below gives nothing, one above
// kMaxTextWidth counts as that. With decimals, "." and that many zeros follow.
void AppendIntegerStr(std::string& out, std::int64_t value, int width, bool hasWidth, int decimals);
// "yyyymmdd".
void AppendDateStr(std::string& out, TDateTime value);

// Letter case by the ANSI code page 1252; upper-casing is the one names use.
char AnsiUpper1252(char c);
char AnsiLower1252(char c);
// Byte order, or byte order of the upper-case forms.
int CompareTexts(std::string_view a, std::string_view b, bool caseInsensitive);
// The pattern "=": a leading and/or trailing "*" in `pattern` asks for
// containment, a suffix or a prefix; otherwise the texts must be equal.
bool MatchesPattern(std::string_view text, std::string_view pattern, bool caseInsensitive);

}  // namespace varkelo
