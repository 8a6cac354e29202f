#include "data/field.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "base/ascii_case.h"
#include "base/same_text.h"
#include "data/dataset.h"
#include "data/kinds/field_kind_traits.h"
#include "data/kinds/messages.h"
#include "data/kinds/text_forms.h"

namespace varkelo {

namespace {

// Day numbers (1 = 1 Jan 0001) of the years 1..9999.
constexpr std::int32_t kFirstDay = 1;
constexpr std::int32_t kLastDay = 3652059;
constexpr double kMillisecondsPerDay = 86400000.0;

std::string IntText(std::int64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

// Before 30 Dec 1899 the time of day counts away from zero: the day is the
// whole part.
bool IsDateInRange(double value) {
  return std::isfinite(value) && std::trunc(value) >= static_cast<double>(kFirstDay - kDateDelta) &&
         value < static_cast<double>(kLastDay - kDateDelta + 1);
}

template <typename T>
T ReadValue(const TField& field, bool& present) {
  T value{};
  present = field.GetData(&value);
  return value;
}

}  // namespace

TField::TField(TDataSet& dataSet, const TFieldDef& def)
    : FDataSet(dataSet),
      FFieldName(def.Name()),
      FDataType(def.DataType()),
      FSize(def.Size() < 0 ? 0 : def.Size()),
      FPrecision(def.Precision()),
      FDigits(def.Digits()),
      FFieldNo(def.FieldNo()),
      FRequired(def.Required()) {}

std::int32_t TField::DataSize() const {
  switch (ValueLayout(FDataType)) {
    case vlText:
      return FSize + 1;
    case vlInt16:
    case vlUInt16:
    case vlBoolean:
      return 2;
    case vlInt32:
    case vlDayNumber:
    case vlTimeOfDay:
      return 4;
    case vlInt64:
    case vlDouble:
    case vlScaledAmount:
    case vlDateTime:
      return 8;
    case vlBytes:
      return FSize;
    case vlVarBytes:
      return FSize + 2;
    default:
      return 0;
  }
}

bool TField::GetData(void* buffer, bool nativeFormat) const {
  return FDataSet.GetFieldData(*this, buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  FDataSet.SetFieldData(*this, buffer, nativeFormat);
}

bool TField::IsNull() const {
  return !GetData(nullptr);
}

void TField::AccessError(std::string_view typeName) const {
  throw EDatabaseError(FormatMessage(kSFieldAccessError, {DisplayName(), typeName}));
}

std::string TField::BlobText() const {
  if (IsNull()) return {};
  // Field objects are never created const; the stream may report back to the field.
  TBlobStreamRef stream = FDataSet.CreateBlobStream(const_cast<TField&>(*this), bmRead);
  if (!stream) return {};
  std::string text = stream->ReadAll();
  stream.Release();
  return text;
}

TValueText TField::FormText(TValueForm form, std::string& scratch) const {
  const TFieldKindTraits& kind = FieldKindTraits(FDataType);
  const TTextForm& text = kind.Form(form);
  if (IsBlobKind(FDataType)) {
    if (IsNull()) return text.None;
    scratch = BlobText();
    return {kind.Layout == vlBinaryBlob ? ckBinary : ckText, scratch};
  }
  if (kind.Layout == vlNone) return text.None;
  const TFormContext context{FDataSet.FormatSettings()};
  // Exact digits straight from the record: never through a double.
  if (form == vfTyped && FDigits && FDigits->Exact)
    if (const std::optional<std::string_view> stored = FDataSet.StoredDigits(*this)) {
      TStoredValue value;
      SetStoredNumber(value, *stored, true, FDigits->Scale);
      TValueText digits;
      if (text.Stored(value, context, scratch, digits)) return digits;
    }
  // Text and bytes are their own forms: they are read into the scratch,
  // where the text then lies. Numbers and days fit on the stack.
  std::array<char, 16> number{};
  char* native = number.data();
  if (kind.Layout == vlText || kind.Layout == vlBytes || kind.Layout == vlVarBytes) {
    scratch.assign(static_cast<std::size_t>(DataSize()) + 1, '\0');
    native = scratch.data();
  }
  if (!GetData(native)) return text.None;
  TValueText value;
  text.Native(native, FSize, context, scratch, value);
  return value;
}

void TField::AsStringTo(std::string& out) const {
  const TValueText text = FormText(vfPlain, out);
  const char* const first = out.data();
  const bool inOut = std::less_equal<>()(first, text.Text.data()) &&
                     std::less<>()(text.Text.data(), first + out.size());
  if (!inOut) {
    out.assign(text.Text);
    return;
  }
  out.erase(0, static_cast<std::size_t>(text.Text.data() - first));
  out.resize(text.Text.size());
}

std::string TField::AsString() const {
  std::string text;
  AsStringTo(text);
  return text;
}

std::int64_t TField::AsLargeInt() const {
  bool present = false;
  switch (ValueLayout(FDataType)) {
    case vlText: {
      const std::string text = AsString();
      const std::optional<std::int64_t> value = TryStrToInt64(text);
      if (!value) throw EConvertError(FormatMessage(kSInvalidInteger, {text}));
      return *value;
    }
    case vlInt16:
      return ReadValue<std::int16_t>(*this, present);
    case vlUInt16:
      return ReadValue<std::uint16_t>(*this, present);
    case vlInt32:
      return ReadValue<std::int32_t>(*this, present);
    case vlInt64:
      return ReadValue<std::int64_t>(*this, present);
    case vlDouble: {
      const double v = ReadValue<double>(*this, present);
      if (!(std::fabs(v) < 9.2e18))
        throw EConvertError(FormatMessage(kSInvalidInteger, {AsString()}));
      return std::llround(v);
    }
    case vlScaledAmount: {
      const std::int64_t v = ReadValue<std::int64_t>(*this, present);
      const std::int64_t whole = v / 10000;
      const std::int64_t rest = v % 10000;
      return whole + (rest >= 5000 ? 1 : (rest <= -5000 ? -1 : 0));
    }
    default:
      AccessError("Integer");
  }
}

std::int32_t TField::AsInteger() const {
  if (IsStringKind(FDataType)) return StrToInt(AsString());
  const std::int64_t value = AsLargeInt();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(FormatMessage(kSInvalidInteger, {IntText(value)}));
  return static_cast<std::int32_t>(value);
}

double TField::AsFloat() const {
  bool present = false;
  switch (ValueLayout(FDataType)) {
    case vlText: {
      const std::string text = AsString();
      const std::optional<double> value =
          TryStrToFloat(text, FDataSet.FormatSettings().DecimalSeparator);
      if (!value) throw EConvertError(FormatMessage(kSInvalidFloat, {text}));
      return *value;
    }
    case vlDouble:
    case vlDateTime:
      return ReadValue<double>(*this, present);
    case vlScaledAmount:
      return static_cast<double>(ReadValue<std::int64_t>(*this, present)) / 10000.0;
    case vlDayNumber:
    case vlTimeOfDay:
      return AsDateTime();
    case vlInt16:
    case vlUInt16:
    case vlInt32:
    case vlInt64:
      return static_cast<double>(AsLargeInt());
    default:
      AccessError("Float");
  }
}

bool TField::AsBoolean() const {
  bool present = false;
  switch (ValueLayout(FDataType)) {
    case vlBoolean:
      return ReadValue<std::int16_t>(*this, present) != 0;
    case vlText: {
      const std::string text = AsString();
      if (!text.empty()) {
        const char first = AnsiUpperChar(text[0]);
        if (first == 'T' || first == 'Y') return true;
        if (first == 'F' || first == 'N') return false;
      }
      throw EConvertError(FormatMessage(kSInvalidBoolean, {text, DisplayName()}));
    }
    case vlInt16:
    case vlUInt16:
    case vlInt32:
    case vlInt64:
      return AsLargeInt() != 0;
    default:
      AccessError("Boolean");
  }
}

TDateTime TField::AsDateTime() const {
  bool present = false;
  switch (ValueLayout(FDataType)) {
    case vlDayNumber: {
      const auto day = ReadValue<std::int32_t>(*this, present);
      return present ? DayNumberToDate(day) : 0;
    }
    case vlTimeOfDay:
      return ReadValue<std::int32_t>(*this, present) / kMillisecondsPerDay;
    case vlDateTime:
      return ReadValue<double>(*this, present);
    case vlText: {
      const std::string text = AsString();
      const std::optional<double> value = TryStrToDateTime(text, FDataSet.FormatSettings());
      if (!value) throw EConvertError(FormatMessage(kSInvalidDateTime, {text}));
      return *value;
    }
    default:
      AccessError("DateTime");
  }
}

void TField::SetAsString(std::string_view value) {
  switch (ValueLayout(FDataType)) {
    case vlText: {
      const std::string text(value);  // NUL-terminated; the dataset cuts at the field size
      return SetData(text.c_str());
    }
    case vlBytes:
    case vlVarBytes:
      return SetBytes(value);
    case vlTextBlob:
    case vlBinaryBlob:
      return SetBlobText(value);
    case vlNone:
      AccessError("String");
    default:
      return value.empty() ? Clear() : SetFromTextForm(value);
  }
}

void TField::SetFromTextForm(std::string_view value) {
  const TFormatSettings& settings = FDataSet.FormatSettings();
  switch (ValueLayout(FDataType)) {
    case vlDouble:
    case vlScaledAmount:
      return SetAsFloat(FloatOfText(value, settings.DecimalSeparator));
    case vlBoolean:
      return SetAsBoolean(BooleanOfText(value, DisplayName()));
    case vlDayNumber:
      return SetAsDateTime(DateOfText(value, settings));
    case vlTimeOfDay:
      return SetAsDateTime(TimeOfText(value, settings));
    case vlDateTime:
      return SetAsDateTime(DateTimeOfText(value, settings));
    default:
      return SetAsLargeInt(IntegerOfText(value));
  }
}

void TField::SetBytes(std::string_view value) {
  const auto length = std::min<std::size_t>(value.size(), static_cast<std::size_t>(FSize));
  if (ValueLayout(FDataType) == vlBytes) {
    std::string bytes(static_cast<std::size_t>(FSize), '\0');
    std::memcpy(bytes.data(), value.data(), length);
    return SetData(bytes.data());
  }
  std::string data(static_cast<std::size_t>(FSize) + 2, '\0');
  const auto stored = static_cast<std::uint16_t>(length);
  std::memcpy(data.data(), &stored, sizeof stored);
  std::memcpy(data.data() + 2, value.data(), length);
  SetData(data.data());
}

void TField::SetBlobText(std::string_view value) {
  TBlobStreamRef stream = FDataSet.CreateBlobStream(*this, bmWrite);
  if (!stream) AccessError("String");
  stream->WriteAll(value);
  stream.Release();
}

void TField::SetAsInteger(std::int32_t value) {
  SetAsLargeInt(value);
}

void TField::SetAsLargeInt(std::int64_t value) {
  const auto checkRange = [this, value](std::int64_t low, std::int64_t high) {
    if (value < low || value > high)
      throw EDatabaseError(FormatMessage(
          kSFieldRangeError, {IntText(value), DisplayName(), IntText(low), IntText(high)}));
  };
  switch (ValueLayout(FDataType)) {
    case vlText:
      return SetAsString(IntText(value));
    case vlInt16: {
      checkRange(std::numeric_limits<std::int16_t>::min(),
                 std::numeric_limits<std::int16_t>::max());
      const auto v = static_cast<std::int16_t>(value);
      return SetData(&v);
    }
    case vlUInt16: {
      checkRange(0, std::numeric_limits<std::uint16_t>::max());
      const auto v = static_cast<std::uint16_t>(value);
      return SetData(&v);
    }
    case vlInt32: {
      checkRange(std::numeric_limits<std::int32_t>::min(),
                 std::numeric_limits<std::int32_t>::max());
      const auto v = static_cast<std::int32_t>(value);
      return SetData(&v);
    }
    case vlInt64:
      return SetData(&value);
    case vlDouble: {
      const auto v = static_cast<double>(value);
      return SetData(&v);
    }
    case vlScaledAmount: {
      constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10000;
      checkRange(-kLimit, kLimit);
      const std::int64_t v = value * 10000;
      return SetData(&v);
    }
    default:
      AccessError("Integer");
  }
}

void TField::SetAsFloat(double value) {
  switch (ValueLayout(FDataType)) {
    case vlDouble:
    case vlDateTime:
      return SetData(&value);
    case vlScaledAmount: {
      const double scaled = std::round(value * 10000.0);
      if (!(std::fabs(scaled) < 9.2e18))
        throw EConvertError(FormatMessage(kSInvalidFloat, {FloatToStrGeneral(value, '.')}));
      const auto v = static_cast<std::int64_t>(scaled);
      return SetData(&v);
    }
    case vlInt16:
    case vlUInt16:
    case vlInt32:
    case vlInt64:
      if (!(std::fabs(value) < 9.2e18))
        throw EConvertError(FormatMessage(kSInvalidInteger, {FloatToStrGeneral(value, '.')}));
      return SetAsLargeInt(std::llround(value));
    case vlText:
      return SetAsString(FloatToStrGeneral(value, FDataSet.FormatSettings().DecimalSeparator));
    case vlDayNumber:
    case vlTimeOfDay:
      return SetAsDateTime(value);
    default:
      AccessError("Float");
  }
}

void TField::SetAsBoolean(bool value) {
  switch (ValueLayout(FDataType)) {
    case vlBoolean: {
      const std::int16_t v = value ? 1 : 0;
      return SetData(&v);
    }
    case vlText:
      return SetAsString(value ? "True" : "False");
    default:
      AccessError("Boolean");
  }
}

void TField::SetAsDateTime(TDateTime value) {
  switch (ValueLayout(FDataType)) {
    case vlDayNumber: {
      if (!IsDateInRange(value))
        throw EConvertError(FormatMessage(kSInvalidDate, {FloatToStrGeneral(value, '.')}));
      const std::int32_t day = DateToDayNumber(value);
      return SetData(&day);
    }
    case vlTimeOfDay: {
      const double fraction = std::fabs(value - std::trunc(value));
      auto ms = static_cast<std::int32_t>(std::llround(fraction * kMillisecondsPerDay));
      if (ms >= static_cast<std::int32_t>(kMillisecondsPerDay)) ms = 0;
      return SetData(&ms);
    }
    case vlDateTime:
      return SetData(&value);
    case vlText:
      return SetAsString(DateTimeToStr(value, FDataSet.FormatSettings()));
    default:
      AccessError("DateTime");
  }
}

void TField::Clear() {
  SetData(nullptr);
}

void TField::Validate(const void* /*buffer*/) {
  if (OnValidate) OnValidate(*this);
}

void TField::CheckReadOnly() const {
  if (FReadOnly) throw EDatabaseError(FormatMessage(kSFieldReadOnly, {DisplayName()}));
}

void TField::FocusControl() {
  FDataSet.DataEvent(deFocusControl, this);
}

TField* TFields::FindField(std::string_view name) const {
  for (const auto& field : FItems)
    if (EqualIgnoringAsciiCase(field->FieldName(), name)) return field.get();
  return nullptr;
}

}  // namespace varkelo
