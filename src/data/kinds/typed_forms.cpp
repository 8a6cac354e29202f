// The typed forms of native values and of stored ones.
#include "data/kinds/typed_forms.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "data/kinds/canonical_text.h"

namespace varkelo {

namespace {

template <typename T>
T Load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::size_t Room(std::int32_t size) {
  return static_cast<std::size_t>(std::max(size, 0));
}

template <typename T>
void IntegerText(const void* native, std::string& scratch, TValueText& out) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Load<T>(native));
  scratch.assign(digits, end);
  out = {ckNumber, scratch};
}

// The text appended to the cleared scratch, as the kind `append` gives.
template <typename TAppend>
void Written(std::string& scratch, TValueText& out, const TAppend& append) {
  scratch.clear();
  const TCanonicalKind kind = append(scratch);
  out = {kind, kind == ckNull ? std::string_view() : std::string_view(scratch)};
}

// The exact digits of a number field; false for the decoding to read them.
bool ExactDigits(const TStoredValue& value, std::string& scratch, TValueText& out) {
  scratch.clear();
  const std::optional<TCanonicalKind> kind = AppendExactDecimal(scratch, value.Text, value.Scale);
  if (!kind) return false;
  out = {*kind, *kind == ckNull ? std::string_view() : std::string_view(scratch)};
  return true;
}

}  // namespace

void TypedText(const void* native, std::int32_t size, const TFormContext&, std::string&,
               TValueText& out) {
  const char* text = static_cast<const char*>(native);
  out = {ckText, {text, ::strnlen(text, Room(size))}};
}

void TypedInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int16_t>(native, scratch, out);
}

void TypedUInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                 TValueText& out) {
  IntegerText<std::uint16_t>(native, scratch, out);
}

void TypedInt32(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int32_t>(native, scratch, out);
}

void TypedInt64(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                TValueText& out) {
  IntegerText<std::int64_t>(native, scratch, out);
}

void TypedBoolean(const void* native, std::int32_t, const TFormContext&, std::string&,
                  TValueText& out) {
  out = {ckBoolean, Load<std::int16_t>(native) != 0 ? "true" : "false"};
}

void TypedDouble(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                 TValueText& out) {
  Written(scratch, out, [native](std::string& text) {
    return AppendCanonicalDouble(text, Load<double>(native));
  });
}

void TypedAmount(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                 TValueText& out) {
  Written(scratch, out, [native](std::string& text) {
    AppendCanonicalAmount(text, Load<std::int64_t>(native));
    return ckNumber;
  });
}

void TypedDayNumber(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                    TValueText& out) {
  Written(scratch, out, [native](std::string& text) {
    return AppendCanonicalDayNumber(text, Load<std::int32_t>(native));
  });
}

void TypedTimeOfDay(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                    TValueText& out) {
  Written(scratch, out, [native](std::string& text) {
    return AppendCanonicalTimeOfDay(text, Load<std::int32_t>(native));
  });
}

void TypedDateTime(const void* native, std::int32_t, const TFormContext&, std::string& scratch,
                   TValueText& out) {
  Written(scratch, out, [native](std::string& text) {
    return AppendCanonicalDateTime(text, Load<double>(native));
  });
}

void TypedBytes(const void* native, std::int32_t size, const TFormContext&, std::string&,
                TValueText& out) {
  out = {ckBinary, {static_cast<const char*>(native), Room(size)}};
}

void TypedVarBytes(const void* native, std::int32_t size, const TFormContext&, std::string&,
                   TValueText& out) {
  const auto length = std::min<std::size_t>(Load<std::uint16_t>(native), Room(size));
  out = {ckBinary, {static_cast<const char*>(native) + 2, length}};
}

void TypedNothing(const void*, std::int32_t, const TFormContext&, std::string&, TValueText& out) {
  out = kTypedNone;
}

bool TypedStoredText(const TStoredValue& value, const TFormContext&, std::string&,
                     TValueText& out) {
  if (value.Shape == ssBlank)
    out = kTypedNone;
  else if (value.Shape == ssText)
    out = {ckText, value.Text};
  else
    return false;
  return true;
}

bool TypedStoredWhole(const TStoredValue& value, const TFormContext&, std::string& scratch,
                      TValueText& out) {
  if (value.Shape != ssNumber) return false;
  if (value.Exact) return ExactDigits(value, scratch, out);
  if (!IsBlankText(value.Text)) return false;
  out = kTypedNone;
  return true;
}

bool TypedStoredFloat(const TStoredValue& value, const TFormContext&, std::string& scratch,
                      TValueText& out) {
  if (value.Shape != ssNumber) return false;
  if (value.Exact) return ExactDigits(value, scratch, out);
  TStoredDigits digits;
  if (!SplitStoredDigits(value.Text, digits)) {
    if (!IsBlankText(value.Text)) return false;
    out = kTypedNone;
    return true;
  }
  scratch.clear();
  if (!AppendFloatDigits(scratch, digits)) return false;
  out = {ckNumber, scratch};
  return true;
}

bool TypedStoredDay(const TStoredValue& value, const TFormContext&, std::string& scratch,
                    TValueText& out) {
  if (value.Shape == ssBlank) {
    out = kTypedNone;
    return true;
  }
  if (value.Shape != ssDay) return false;
  // The stored digits are the canonical ones already.
  const std::string_view d = value.Text;
  const char day[] = {d[0], d[1], d[2], d[3], '-', d[4], d[5], '-', d[6], d[7]};
  scratch.assign(day, sizeof day);
  out = {ckDate, scratch};
  return true;
}

bool TypedStoredLogical(const TStoredValue& value, const TFormContext&, std::string&,
                        TValueText& out) {
  if (value.Shape == ssBlank)
    out = kTypedNone;
  else if (value.Shape == ssLogical)
    out = {ckBoolean, value.Logical ? "true" : "false"};
  else
    return false;
  return true;
}

}  // namespace varkelo
