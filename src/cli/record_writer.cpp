#include "cli/record_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/date_time.h"
#include "cli/base64.h"
#include "cli/csv_text.h"
#include "cli/json_text.h"
#include "data/stream.h"
#include "data/text_forms.h"

namespace varkelo::cli {

namespace {

// Date-times of years 1 to 9999 (days since 30 Dec 1899), and the day number
// (1 = 1 Jan 0001) of 31 Dec 9999.
constexpr double kFirstDate = -693593.0;
constexpr double kBeyondLastDate = 2958466.0;
constexpr std::int32_t kLastDayNumber = 3652059;

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Printable ASCII that a JSON string takes as it is.
bool IsPlainAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
  });
}

template <typename T>
T LoadValue(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void AppendNumber(std::string& out, T value) {
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// The shortest digits that read back as the same double, in fixed notation
// from 1e-7 up to 1e21 and with an exponent outside (as JavaScript prints numbers).
void AppendFloat(std::string& out, double value) {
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
  out.append(digits.substr(0, exponent + 2));
  out.append(digits.substr(first));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number a stored decimal text spells, as AppendFloat would print the
// double read from it ("  -012.500" gives -12.5), taken from the text: at
// most 15 significant digits read back exactly, so the shortest digits are
// the text's own. False, and nothing appended, for any other text (an
// exponent, more digits, a magnitude printed with an exponent, no digits).
bool AppendStoredDecimal(std::string& out, std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (!std::all_of(whole.begin(), whole.end(), IsDigit) ||
      !std::all_of(fraction.begin(), fraction.end(), IsDigit))
    return false;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::size_t leadingZeros = 0;
  if (whole.empty())
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
  const std::size_t significant = whole.size() + fraction.size() - leadingZeros;
  // 15 digits read back exactly; below 1e-7 or from 1e21 on AppendFloat uses an exponent.
  if (significant > 15 || whole.size() > 21 || (whole.empty() && leadingZeros >= 7 && significant))
    return false;
  if (negative) out += '-';
  if (whole.empty())
    out += '0';
  else
    out.append(whole);
  if (!fraction.empty()) {
    out += '.';
    out.append(fraction);
  }
  return true;
}

void AppendDigits(std::string& out, int value, int width) {
  char text[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(width));
}

void AppendIsoDay(std::string& out, const TDateParts& date) {
  AppendDigits(out, date.Year, 4);
  out += '-';
  AppendDigits(out, date.Month, 2);
  out += '-';
  AppendDigits(out, date.Day, 2);
}

// YYYY-MM-DD from a day number (1 = 1 Jan 0001), without going through a
// date-time value.
TDateParts DayNumberParts(std::int32_t dayNumber) {
  // Civil-from-days on a count whose day 0 is 1 Mar 0000.
  const std::int64_t days = std::int64_t{dayNumber} + 305;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month,
          static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1)};
}

// YYYY-MM-DDTHH:MM:SS, with .fff when the milliseconds are not 0.
void AppendIsoDateTime(std::string& out, TDateTime value) {
  AppendIsoDay(out, DecodeDate(value));
  const TTimeParts time = DecodeTime(value);
  out += 'T';
  AppendDigits(out, time.Hour, 2);
  out += ':';
  AppendDigits(out, time.Minute, 2);
  out += ':';
  AppendDigits(out, time.Second, 2);
  if (time.MilliSecond == 0) return;
  out += '.';
  AppendDigits(out, time.MilliSecond, 3);
}

// Whether the converter leaves bytes below 0x80 as they are, so that ASCII
// text can skip it.
bool KeepsAscii(TCodePageConverter& converter) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  return converter.ToUtf8(ascii) == ascii;
}

}  // namespace

TRecordWriter::TRecordWriter(TDbfTable& table, TDumpFormat format, bool textForms, int codePage)
    : FTable(table), FFormat(format), FTextForms(textForms), FConverter(codePage) {
  FAsciiFastPath = KeepsAscii(FConverter);
  const bool nullFlags = table.DbfFile() != nullptr && table.DbfFile()->NullField() != nullptr;
  std::size_t valueSize = 16;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& field = table.Fields()[i];
    const TDbfFieldDef* def = table.DbfFieldDef(i);
    TColumn column{};
    column.Field = &field;
    column.Def = def;
    column.Type = field.DataType();
    column.Kind = def != nullptr ? KindOf(column.Type) : TValueKind::vkNone;
    column.HasNullBit = nullFlags && def != nullptr && def->NullPosition() >= 0;
    column.Stored = StoredFormOf(def, column.Kind);
    if (column.Stored != TStoredForm::sfNone) {
      column.Offset = static_cast<std::size_t>(std::max(def->Offset(), 0));
      column.Width = static_cast<std::size_t>(std::max(def->ReadWidth(), 0));
      if (column.Offset + column.Width > static_cast<std::size_t>(table.DbfFile()->RecordSize()))
        column.Stored = TStoredForm::sfNone;
    }
    if (i > 0) column.Key += ',';
    AppendJsonString(column.Key, field.FieldName());
    column.Key += ':';
    FColumns.push_back(std::move(column));
    // Text and bytes need their size, a terminating zero or a 2-byte length.
    const std::int32_t size = std::max(field.Size(), def != nullptr ? def->Size() : 0);
    valueSize = std::max(valueSize, static_cast<std::size_t>(std::max(size, 0)) + 3);
  }
  FValue.assign(valueSize, '\0');
}

TRecordWriter::TStoredForm TRecordWriter::StoredFormOf(const TDbfFieldDef* def, TValueKind kind) {
  if (def == nullptr) return TStoredForm::sfNone;
  const std::uint8_t letter = def->NativeFieldType();
  if (kind == TValueKind::vkText && letter == 'C') return TStoredForm::sfText;
  if (kind == TValueKind::vkFloat && (letter == 'N' || letter == 'F'))
    return TStoredForm::sfDecimal;
  if (kind == TValueKind::vkDate && letter == 'D' && def->ReadWidth() == 8)
    return TStoredForm::sfDate;
  return TStoredForm::sfNone;
}

TRecordWriter::TValueKind TRecordWriter::KindOf(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return TValueKind::vkText;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return TValueKind::vkInteger;
    case ftFloat:
    case ftCurrency:
      return TValueKind::vkFloat;
    case ftBCD:
      return TValueKind::vkBcd;
    case ftBoolean:
      return TValueKind::vkBoolean;
    case ftDate:
      return TValueKind::vkDate;
    case ftDateTime:
      return TValueKind::vkDateTime;
    case ftMemo:
    case ftFmtMemo:
      return TValueKind::vkMemo;
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return TValueKind::vkBlob;
    case ftBytes:
      return TValueKind::vkBytes;
    case ftVarBytes:
      return TValueKind::vkVarBytes;
    default:
      return TValueKind::vkNone;
  }
}

void TRecordWriter::AppendHeader(std::string& out) {
  if (FFormat == TDumpFormat::dfCsv) {
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      if (i > 0) out += ',';
      AppendTableText(out, FColumns[i].Field->FieldName());
    }
    out += "\r\n";
    return;
  }
  out += "{\"fields\":[";
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TDbfFieldDef* def = FTable.DbfFieldDef(static_cast<int>(i));
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, FColumns[i].Field->FieldName());
    out += ",\"type\":";
    const char letter = def != nullptr ? static_cast<char>(def->NativeFieldType()) : '?';
    AppendJsonString(out, std::string_view(&letter, 1));
    out += ",\"size\":";
    AppendNumber(out, def != nullptr ? def->Size() : 0);
    out += ",\"precision\":";
    AppendNumber(out, def != nullptr ? def->Precision() : 0);
    out += '}';
  }
  out += "]}\n";
}

void TRecordWriter::AppendRecord(std::string& out) {
  const bool json = FFormat == TDumpFormat::dfJsonl;
  const TDbfFile& file = *FTable.DbfFile();
  const std::span<const std::uint8_t> image = FTable.CurrentRecordImage();
  if (json) out += '{';
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TColumn& column = FColumns[i];
    if (json)
      out += column.Key;
    else if (i > 0)
      out += ',';
    if (FTextForms)
      AppendTextForm(out, column);
    else
      AppendValue(out, column, file, image);
  }
  out += json ? "}\n" : "\r\n";
}

void TRecordWriter::AppendTextForm(std::string& out, const TColumn& column) {
  AppendTableText(out, column.Field->AsString());
}

void TRecordWriter::AppendValue(std::string& out, const TColumn& column, const TDbfFile& file,
                                std::span<const std::uint8_t> image) {
  if (column.Kind == TValueKind::vkNone || image.empty() ||
      (column.HasNullBit && !file.GetFieldDataFromDef(*column.Def, column.Type, image, nullptr))) {
    AppendNull(out);
    return;
  }
  if (column.Stored != TStoredForm::sfNone && AppendStored(out, column, image)) return;
  char* value = FValue.data();
  // Blob kinds only answer presence; their contents come through a stream.
  const bool blob = column.Kind == TValueKind::vkMemo || column.Kind == TValueKind::vkBlob;
  if (!file.GetFieldDataFromDef(*column.Def, column.Type, image, blob ? nullptr : value)) {
    AppendNull(out);
    return;
  }
  TField& field = *column.Field;
  switch (column.Kind) {
    case TValueKind::vkText:
      AppendTableText(out, std::string_view(value, ::strnlen(value, FValue.size())));
      break;
    case TValueKind::vkInteger:
      switch (column.Type) {
        case ftSmallint:
          AppendNumber(out, LoadValue<std::int16_t>(value));
          break;
        case ftWord:
          AppendNumber(out, LoadValue<std::uint16_t>(value));
          break;
        case ftLargeint:
          AppendNumber(out, LoadValue<std::int64_t>(value));
          break;
        default:
          AppendNumber(out, LoadValue<std::int32_t>(value));
          break;
      }
      break;
    case TValueKind::vkFloat: {
      const double number = LoadValue<double>(value);
      if (std::isfinite(number))
        AppendFloat(out, number);
      else
        AppendString(out, std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity");
      break;
    }
    case TValueKind::vkBcd:
      AppendBare(out, ScaledBcdToStr(LoadValue<std::int64_t>(value), '.'));
      break;
    case TValueKind::vkBoolean:
      AppendBare(out, LoadValue<std::int16_t>(value) != 0 ? "true" : "false");
      break;
    case TValueKind::vkDate:
    case TValueKind::vkDateTime: {
      // Digits and separators only: a JSON string or a CSV field as they are.
      const bool json = FFormat == TDumpFormat::dfJsonl;
      if (column.Kind == TValueKind::vkDate) {
        const std::int32_t day = LoadValue<std::int32_t>(value);
        if (day < 1 || day > kLastDayNumber) {
          AppendNull(out);
          break;
        }
        if (json) out += '"';
        AppendIsoDay(out, DayNumberParts(day));
      } else {
        const double date = LoadValue<double>(value);
        if (!(date >= kFirstDate && date < kBeyondLastDate)) {
          AppendNull(out);
          break;
        }
        if (json) out += '"';
        AppendIsoDateTime(out, date);
      }
      if (json) out += '"';
      break;
    }
    case TValueKind::vkMemo:
    case TValueKind::vkBlob: {
      TBlobStreamRef stream = FTable.CreateBlobStream(field, bmRead);
      const auto* memory = dynamic_cast<const TMemoryStream*>(stream.Get());
      const std::string contents =
          memory != nullptr ? std::string() : (stream ? stream->ReadAll() : std::string());
      const std::string_view bytes = memory != nullptr ? memory->Data() : contents;
      if (column.Kind == TValueKind::vkMemo)
        AppendTableText(out, bytes);
      else
        AppendBinary(out, bytes);
      break;
    }
    case TValueKind::vkBytes:
      AppendBinary(out, std::string_view(value, static_cast<std::size_t>(field.Size())));
      break;
    case TValueKind::vkVarBytes: {
      const std::uint16_t length = std::min<std::uint16_t>(
          LoadValue<std::uint16_t>(value), static_cast<std::uint16_t>(std::max(field.Size(), 0)));
      AppendBinary(out, std::string_view(value + 2, length));
      break;
    }
    case TValueKind::vkNone:
      AppendNull(out);
      break;
  }
}

bool TRecordWriter::AppendStored(std::string& out, const TColumn& column,
                                 std::span<const std::uint8_t> image) {
  const std::string_view stored(reinterpret_cast<const char*>(image.data()) + column.Offset,
                                column.Width);
  switch (column.Stored) {
    case TStoredForm::sfText: {
      // Trailing blanks dropped; all blanks is no value; the text ends at a zero byte.
      const std::size_t last = stored.find_last_not_of(' ');
      if (last == std::string_view::npos) {
        AppendNull(out);
        return true;
      }
      const std::string_view text = stored.substr(
          0, std::min<std::size_t>(last + 1,
                                   static_cast<std::size_t>(std::max(column.Def->Size(), 0))));
      AppendTableText(out, text.substr(0, text.find('\0')));
      return true;
    }
    case TStoredForm::sfDecimal:
      return AppendStoredDecimal(out, stored);
    case TStoredForm::sfDate: {
      // YYYYMMDD of a real day; any other text is left to the decoding.
      if (!std::all_of(stored.begin(), stored.end(), IsDigit)) return false;
      const auto number = [&stored](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (stored[i] - '0');
        return value;
      };
      if (!IsValidDate(number(0, 4), number(4, 2), number(6, 2))) return false;
      const bool json = FFormat == TDumpFormat::dfJsonl;
      if (json) out += '"';
      out.append(stored.substr(0, 4));
      out += '-';
      out.append(stored.substr(4, 2));
      out += '-';
      out.append(stored.substr(6, 2));
      if (json) out += '"';
      return true;
    }
    case TStoredForm::sfNone:
      break;
  }
  return false;
}

void TRecordWriter::AppendNull(std::string& out) const {
  if (FFormat == TDumpFormat::dfJsonl) out += "null";
}

void TRecordWriter::AppendString(std::string& out, std::string_view utf8) const {
  if (FFormat == TDumpFormat::dfJsonl)
    AppendJsonString(out, utf8);
  else
    AppendCsvField(out, utf8, true);
}

void TRecordWriter::AppendTableText(std::string& out, std::string_view bytes) {
  // Most text is plain ASCII: no conversion, no escaping.
  if (FAsciiFastPath && FFormat == TDumpFormat::dfJsonl && IsPlainAscii(bytes)) {
    out += '"';
    out.append(bytes);
    out += '"';
    return;
  }
  if (FAsciiFastPath && IsAscii(bytes)) {
    AppendString(out, bytes);
    return;
  }
  FScratch.clear();
  FConverter.AppendUtf8(bytes, FScratch);
  AppendString(out, FScratch);
}

void TRecordWriter::AppendBinary(std::string& out, std::string_view bytes) {
  // The base64 alphabet needs no escaping or quoting.
  const bool json = FFormat == TDumpFormat::dfJsonl;
  out += json ? "\"b64:" : "b64:";
  AppendBase64(out, bytes);
  if (json) out += '"';
}

}  // namespace varkelo::cli
