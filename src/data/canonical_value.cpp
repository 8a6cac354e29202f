/*
 * Produces the canonical text of field values. CanonicalValue first tries the stored decimal
 * digits of exact numeric fields; otherwise it reads the field's native bytes into a stack or heap
 * buffer, and AppendCanonicalValue dispatches on the layout. WriteCanonicalDecimal parses and
 * rewrites digit text in one pass into a buffer the caller sizes with CanonicalDecimalRoom, and
 * AppendCanonicalDecimal wraps it for a string. Days, times and date-times are range-checked
 * before decoding; outside years 1..9999 they give ckNull and append nothing.
 */
#include "data/canonical_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/date_time.h"
#include "data/dataset.h"
#include "data/field.h"

namespace varkelo {

namespace {

// Day numbers (1 = 1 Jan 0001) of the years 1..9999, and the date-times of the same span.
constexpr std::int32_t kLastDayNumber = 3652059;
constexpr double kFirstDate = -693593.0;
constexpr double kBeyondLastDate = 2958466.0;
constexpr std::int32_t kMillisecondsPerDay = 86400000;

// Copies through memcpy, so native buffers need no particular alignment.
template <typename T>
T Load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// 24 characters hold any 64-bit integer with its sign, which needs 20 at most.
template <typename T>
void AppendInteger(std::string& out, T value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Writes exactly `width` zero-padded digits right to left into an 8-character buffer: 7 at width 2
// gives "07", and digits above the width are cut, so 12345 at width 4 gives "2345".
void AppendDigits(std::string& out, int value, int width) {
  char text[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(width));
}

// Milliseconds appear only when nonzero: 12:00:00 stays short, and half a second prints as
// 12:00:00.500.
void AppendClock(std::string& out, const TTimeParts& time) {
  AppendDigits(out, time.Hour, 2);
  out += ':';
  AppendDigits(out, time.Minute, 2);
  out += ':';
  AppendDigits(out, time.Second, 2);
  if (time.MilliSecond == 0) return;
  out += '.';
  AppendDigits(out, time.MilliSecond, 3);
}

// YYYY-MM-DD from a day number (1 = 1 Jan 0001).
void AppendDayNumber(std::string& out, std::int32_t dayNumber) {
  const TDateParts date = DecodeDate(DayNumberToDate(dayNumber));
  AppendIsoDay(out, date.Year, date.Month, date.Day);
}

// Ten-thousandths as digits with their four places: the scale of a
// currency column.
void AppendScaledAmount(std::string& out, std::int64_t scaled) {
  // Negating in unsigned arithmetic keeps the most negative int64 from overflowing. Example:
  // -15000 gives "-1.5000", and 5 gives "0.0005".
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  if (negative) out += '-';
  AppendInteger(out, magnitude / 10000);
  out += '.';
  AppendDigits(out, static_cast<int>(magnitude % 10000), 4);
}

// Unsigned wrap-around turns characters below '0' into large values, so one comparison checks both
// ends of the range.
inline bool IsDigitChar(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// Blanks before a right-aligned number, eight at a time.
const char* SkipBlanks(const char* p, const char* end) {
  // Compares eight bytes as one word while at least eight remain, then finishes byte by byte.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::uint64_t word = 0;
  while (end - p >= 8 && (std::memcpy(&word, p, 8), word == kEightBlanks)) p += 8;
  while (p < end && *p == ' ') ++p;
  return p;
}

// Example: -693593.5 truncates to -693593 and passes, while -693594.0 fails.
bool InCanonicalYears(TDateTime value) {
  // Before 30 Dec 1899 the time of day counts away from zero.
  return std::trunc(value) >= kFirstDate && value < kBeyondLastDate;
}

// Rejects before writing anything, so a value out of range leaves `out` unchanged.
TCanonicalKind AppendDateTime(std::string& out, TDateTime value) {
  if (!InCanonicalYears(value)) return ckNull;
  const TDateParts date = DecodeDate(value);
  AppendIsoDay(out, date.Year, date.Month, date.Day);
  out += 'T';
  AppendClock(out, DecodeTime(value));
  return ckDateTime;
}

// Non-finite values get their JavaScript spellings and ckNotANumber, so a reader can tell them
// apart from digits.
TCanonicalKind AppendDouble(std::string& out, double value) {
  if (std::isfinite(value)) {
    AppendCanonicalFloat(out, value);
    return ckNumber;
  }
  out += std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  return ckNotANumber;
}

}  // namespace

// Example: "007.500" at scale 1 skips the leading zeros to whole digits "7" and trims the fraction
// "500" to "5", giving "7.5"; "-0.00" at scale 2 is zero, so it loses its sign and gives "0.00".
std::optional<TCanonicalKind> WriteCanonicalDecimal(std::string_view stored, std::int32_t scale,
                                                    char*& out) {
  // One pass over the text, as a reader of a million numbers needs: blanks,
  // a sign, the whole digits (leading zeros skipped), a point, the places.
  const char* end = stored.data() + stored.size();
  const char* p = SkipBlanks(stored.data(), end);
  while (end > p && end[-1] == ' ') --end;
  if (p == end) return ckNull;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  const char* whole = p;
  while (p < end && *p == '0') ++p;
  const char* wholeDigits = p;
  while (p < end && IsDigitChar(*p)) ++p;
  const char* wholeEnd = p;
  const char* fraction = p;
  const char* fractionEnd = p;
  bool point = false;
  if (p < end && *p == '.') {
    point = true;
    fraction = ++p;
    while (p < end && IsDigitChar(*p)) ++p;
    fractionEnd = p;
  }
  // Declined when characters remain (a second sign, a letter, an inner blank), or when there are
  // no whole digits and either no point or no places: "." and "-" fail, while ".5", "5." and "000"
  // pass.
  if (p != end || (wholeEnd == whole && !point) || (wholeEnd == whole && fraction == fractionEnd)) {
    // dBase fills a field with "*" when the value does not fit it: no value is known.
    const std::string_view text(stored.data(), stored.size());
    // Only text made of '*', '.' and blanks with at least one '*' counts as no value: "**.*" is
    // null, while "1*" is declined.
    if (text.find('*') != std::string_view::npos &&
        text.find_first_not_of("*. ") == std::string_view::npos)
      return ckNull;
    return std::nullopt;
  }
  // A negative scale counts as zero places.
  const auto places = static_cast<std::size_t>(std::max(scale, 0));
  // Zeros are trimmed only beyond the scale, never into it.
  while (static_cast<std::size_t>(fractionEnd - fraction) > places && fractionEnd[-1] == '0')
    --fractionEnd;
  // Digits that are all zero drop the sign, so "-0.0" and "0.0" come out the same.
  bool zero = wholeDigits == wholeEnd;
  for (const char* f = fraction; zero && f < fractionEnd; ++f) zero = *f == '0';
  const auto kept = static_cast<std::size_t>(fractionEnd - fraction);
  char* q = out;
  if (negative && !zero) *q++ = '-';
  // When no whole digits are left after the zeros are skipped, a single '0' goes before the point.
  if (wholeDigits == wholeEnd) *q++ = '0';
  for (const char* d = wholeDigits; d < wholeEnd; ++d) *q++ = *d;
  // The point is written when places remain or the scale asks for them: at scale 0, "5.0" trims to
  // "5" and "5.20" to "5.2".
  if (kept > 0 || places > 0) {
    *q++ = '.';
    for (const char* f = fraction; f < fractionEnd; ++f) *q++ = *f;
    for (std::size_t pad = kept; pad < places; ++pad) *q++ = '0';
  }
  out = q;
  return ckNumber;
}

// Up to 64 bytes are built on the stack and appended; larger results are written straight into the
// grown string, which is then cut back to what was written. A declined or empty value leaves `out`
// at its old size.
std::optional<TCanonicalKind> AppendCanonicalDecimal(std::string_view stored, std::int32_t scale,
                                                     std::string& out) {
  // Made on the stack when it fits, then appended at once.
  const std::size_t room = CanonicalDecimalRoom(stored, scale);
  char small[64];
  const std::size_t start = out.size();
  if (room > sizeof small) out.resize(start + room);
  char* const first = room > sizeof small ? out.data() + start : small;
  char* end = first;
  const std::optional<TCanonicalKind> kind = WriteCanonicalDecimal(stored, scale, end);
  if (first == small)
    out.append(first, static_cast<std::size_t>(end - first));
  else
    out.resize(start + static_cast<std::size_t>(end - first));
  return kind;
}

// to_chars given a format but no precision writes the shortest digits that read back as the same
// double. Example: 0.1 gives "0.1", and 1e21 gives "1e+21".
void AppendCanonicalFloat(std::string& out, double value) {
  // Fixed notation from 1e-7 up to 1e21, an exponent outside.
  const double magnitude = std::fabs(value);
  const std::chars_format format = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21)
                                       ? std::chars_format::fixed
                                       : std::chars_format::scientific;
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, value, format).ptr;
  const std::string_view digits(text, static_cast<std::size_t>(end - text));
  const std::size_t exponent = digits.find('e');
  if (exponent == std::string_view::npos) {
    out.append(digits);
    return;
  }
  // "1e-08" as "1e-8".
  std::size_t first = exponent + 2;
  while (first + 1 < digits.size() && digits[first] == '0') ++first;
  // Keeps the mantissa, the 'e' and the exponent's sign, then drops zeros after the sign, always
  // leaving at least one digit.
  out.append(digits.substr(0, exponent + 2));
  out.append(digits.substr(first));
}

// Fixed widths with zero padding, so year 1 prints as "0001".
void AppendIsoDay(std::string& out, int year, int month, int day) {
  AppendDigits(out, year, 4);
  out += '-';
  AppendDigits(out, month, 2);
  out += '-';
  AppendDigits(out, day, 2);
}

TCanonicalKind AppendCanonicalValue(TValueLayout layout, const void* native, std::int32_t size,
                                    std::string& out) {
  // A negative size counts as zero bytes.
  const auto room = static_cast<std::size_t>(std::max(size, 0));
  switch (layout) {
    case vlText: {
      const char* text = static_cast<const char*>(native);
      // Text stops at the first NUL or after `size` bytes, whichever comes first.
      out.append(text, ::strnlen(text, room));
      return ckText;
    }
    case vlInt16:
      AppendInteger(out, Load<std::int16_t>(native));
      return ckNumber;
    case vlUInt16:
      AppendInteger(out, Load<std::uint16_t>(native));
      return ckNumber;
    case vlInt32:
      AppendInteger(out, Load<std::int32_t>(native));
      return ckNumber;
    case vlInt64:
      AppendInteger(out, Load<std::int64_t>(native));
      return ckNumber;
    case vlBoolean:
      // The flag is read as 16 bits, and any nonzero value is true.
      out += Load<std::int16_t>(native) != 0 ? "true" : "false";
      return ckBoolean;
    case vlDouble:
      return AppendDouble(out, Load<double>(native));
    case vlScaledAmount:
      AppendScaledAmount(out, Load<std::int64_t>(native));
      return ckNumber;
    case vlDayNumber: {
      const auto day = Load<std::int32_t>(native);
      // Day numbers outside 1..3652059 lie outside years 1..9999.
      if (day < 1 || day > kLastDayNumber) return ckNull;
      AppendDayNumber(out, day);
      return ckDate;
    }
    case vlTimeOfDay: {
      const auto ms = Load<std::int32_t>(native);
      if (ms < 0 || ms >= kMillisecondsPerDay) return ckNull;
      // The milliseconds become a fraction of a day for DecodeTime: 45296000 ms is about 0.524 of
      // a day and prints as 12:34:56.
      AppendClock(out, DecodeTime(static_cast<double>(ms) / kMillisecondsPerDay));
      return ckTime;
    }
    case vlDateTime:
      return AppendDateTime(out, Load<double>(native));
    case vlBytes:
      out.append(static_cast<const char*>(native), room);
      return ckBinary;
    case vlVarBytes: {
      // The first two bytes hold the length, capped at `size`, and the bytes follow them.
      const auto length = std::min<std::size_t>(Load<std::uint16_t>(native), room);
      out.append(static_cast<const char*>(native) + 2, length);
      return ckBinary;
    }
    // Blob contents are not held in the native buffer; CanonicalValue fetches them through the
    // field itself.
    case vlTextBlob:
    case vlBinaryBlob:
    case vlNone:
      break;
  }
  return ckNull;
}

TCanonicalKind CanonicalValue(const TField& field, std::string& out) {
  // Exact digits straight from the record: never through a double.
  if (const std::optional<TDecimalDigits>& digits = field.Digits(); digits && digits->Exact)
    if (const std::optional<std::string_view> stored = field.DataSet().StoredDigits(field))
      if (const std::optional<TCanonicalKind> kind =
              AppendCanonicalDecimal(*stored, digits->Scale, out))
        return *kind;
  // Reached when the digits path does not apply: the field is not exact, has no stored text, or
  // its text was declined.
  const TValueLayout layout = ValueLayout(field.DataType());
  if (layout == vlNone) return ckNull;
  if (layout == vlTextBlob || layout == vlBinaryBlob) {
    if (field.IsNull()) return ckNull;
    out += field.AsString();
    return layout == vlTextBlob ? ckText : ckBinary;
  }
  // Numbers, dates and short texts fit on the stack.
  const auto size = static_cast<std::size_t>(std::max(field.DataSize(), 8)) + 1;
  std::array<char, 64> small{};
  std::string large;
  char* buffer = small.data();
  if (size > small.size()) {
    large.assign(size, '\0');
    buffer = large.data();
  }
  // A field without a value (GetData false) is null, and nothing is appended.
  if (!field.GetData(buffer)) return ckNull;
  return AppendCanonicalValue(layout, buffer, field.Size(), out);
}

TCanonicalKind AppendCanonicalDayOrDateTime(TDateTime value, std::string& out) {
  if (!InCanonicalYears(value)) return ckNull;
  // Any fraction keeps the time of day: 45000.5 prints as a date-time, while 45000.0 prints as a
  // day alone.
  if (value != std::floor(value)) return AppendDateTime(out, value);
  AppendDayNumber(out, DateToDayNumber(value));
  return ckDate;
}

}  // namespace varkelo
