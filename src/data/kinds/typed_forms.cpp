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
TValueText IntegerText(const void* native, std::string& scratch) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Load<T>(native));
  scratch.assign(digits, end);
  return {ckNumber, scratch};
}

// The text appended to the cleared scratch, as `kind`.
template <typename TAppend>
TValueText Written(std::string& scratch, const TAppend& append) {
  scratch.clear();
  const TCanonicalKind kind = append(scratch);
  return {kind, kind == ckNull ? std::string_view() : std::string_view(scratch)};
}

TValueText ExactDigits(const TStoredValue& value, std::string& scratch) {
  scratch.clear();
  AppendExactDecimal(scratch, value.Digits, value.Scale);
  return {ckNumber, scratch};
}

}  // namespace

TValueText TypedText(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  const char* text = static_cast<const char*>(native);
  return {ckText, {text, ::strnlen(text, Room(size))}};
}

TValueText TypedInt16(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int16_t>(native, scratch);
}

TValueText TypedUInt16(const void* native, std::int32_t, const TFormContext&,
                       std::string& scratch) {
  return IntegerText<std::uint16_t>(native, scratch);
}

TValueText TypedInt32(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int32_t>(native, scratch);
}

TValueText TypedInt64(const void* native, std::int32_t, const TFormContext&, std::string& scratch) {
  return IntegerText<std::int64_t>(native, scratch);
}

TValueText TypedBoolean(const void* native, std::int32_t, const TFormContext&, std::string&) {
  return {ckBoolean, Load<std::int16_t>(native) != 0 ? "true" : "false"};
}

TValueText TypedDouble(const void* native, std::int32_t, const TFormContext&,
                       std::string& scratch) {
  return Written(scratch, [native](std::string& out) {
    return AppendCanonicalDouble(out, Load<double>(native));
  });
}

TValueText TypedAmount(const void* native, std::int32_t, const TFormContext&,
                       std::string& scratch) {
  return Written(scratch, [native](std::string& out) {
    AppendCanonicalAmount(out, Load<std::int64_t>(native));
    return ckNumber;
  });
}

TValueText TypedDayNumber(const void* native, std::int32_t, const TFormContext&,
                          std::string& scratch) {
  return Written(scratch, [native](std::string& out) {
    return AppendCanonicalDayNumber(out, Load<std::int32_t>(native));
  });
}

TValueText TypedTimeOfDay(const void* native, std::int32_t, const TFormContext&,
                          std::string& scratch) {
  return Written(scratch, [native](std::string& out) {
    return AppendCanonicalTimeOfDay(out, Load<std::int32_t>(native));
  });
}

TValueText TypedDateTime(const void* native, std::int32_t, const TFormContext&,
                         std::string& scratch) {
  return Written(scratch, [native](std::string& out) {
    return AppendCanonicalDateTime(out, Load<double>(native));
  });
}

TValueText TypedBytes(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  return {ckBinary, {static_cast<const char*>(native), Room(size)}};
}

TValueText TypedVarBytes(const void* native, std::int32_t size, const TFormContext&, std::string&) {
  const auto length = std::min<std::size_t>(Load<std::uint16_t>(native), Room(size));
  return {ckBinary, {static_cast<const char*>(native) + 2, length}};
}

TValueText TypedNothing(const void*, std::int32_t, const TFormContext&, std::string&) {
  return kTypedNone;
}

std::optional<TValueText> TypedStoredText(const TStoredValue& value, const TFormContext&,
                                          std::string&) {
  if (value.Shape == ssBlank) return kTypedNone;
  if (value.Shape != ssText) return std::nullopt;
  return TValueText{ckText, value.Text};
}

std::optional<TValueText> TypedStoredWhole(const TStoredValue& value, const TFormContext&,
                                           std::string& scratch) {
  if (value.Shape == ssBlank) return kTypedNone;
  if (!value.Exact) return std::nullopt;
  if (value.Shape == ssFilled) return kTypedNone;
  if (value.Shape != ssDigits) return std::nullopt;
  return ExactDigits(value, scratch);
}

std::optional<TValueText> TypedStoredFloat(const TStoredValue& value, const TFormContext&,
                                           std::string& scratch) {
  if (value.Shape == ssBlank) return kTypedNone;
  if (value.Exact && value.Shape == ssFilled) return kTypedNone;
  if (value.Shape != ssDigits) return std::nullopt;
  if (value.Exact) return ExactDigits(value, scratch);
  scratch.clear();
  if (!AppendFloatDigits(scratch, value.Digits)) return std::nullopt;
  return TValueText{ckNumber, scratch};
}

std::optional<TValueText> TypedStoredDay(const TStoredValue& value, const TFormContext&,
                                         std::string& scratch) {
  if (value.Shape == ssBlank) return kTypedNone;
  if (value.Shape != ssDay) return std::nullopt;
  // The stored digits are the canonical ones already.
  const std::string_view digits = value.Text;
  scratch.assign(digits.substr(0, 4));
  scratch += '-';
  scratch.append(digits.substr(4, 2));
  scratch += '-';
  scratch.append(digits.substr(6, 2));
  return TValueText{ckDate, scratch};
}

std::optional<TValueText> TypedStoredLogical(const TStoredValue& value, const TFormContext&,
                                             std::string&) {
  if (value.Shape == ssBlank) return kTypedNone;
  if (value.Shape != ssLogical) return std::nullopt;
  return TValueText{ckBoolean, value.Logical ? "true" : "false"};
}

}  // namespace varkelo
