#include "transfer/export/record_export.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/exceptions.h"
#include "data/kinds/field_kind_traits.h"
#include "dbf/fields/stored_value.h"
#include "transfer/export/base64.h"
#include "transfer/export/csv_text.h"
#include "transfer/export/json_text.h"

namespace varkelo {

namespace {

// Whether a word holds a byte a JSON string does not take as it is: a
// control, 0x7F and above, a quote or a backslash. Exact, for all eight.
bool HoldsJsonSpecial(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  // The bytes equal to `c`, marked by their high bit.
  const auto equal = [word](char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x;
  };
  return (((word - kOnes * 0x20) | (word + kOnes) | word | equal('"') | equal('\\')) & kHighBits) !=
         0;
}

// Printable ASCII that a JSON string takes as it is: a short text byte by
// byte, a longer one eight bytes at a time, the last eight overlapping the
// ones before.
bool IsPlainAscii(std::string_view bytes) {
  if (bytes.size() < 8) {
    for (const char c : bytes) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
  }
  std::uint64_t word = 0;
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    std::memcpy(&word, bytes.data() + at, 8);
    if (HoldsJsonSpecial(word)) return false;
  }
  std::memcpy(&word, bytes.data() + bytes.size() - 8, 8);
  return !HoldsJsonSpecial(word);
}

template <typename T>
void AppendNumber(std::string& out, T value) {
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

TRecordExport::TRecordExport(TDbfTable& table, TExportFormat format, bool textForms, int codePage)
    : FTable(table),
      FFormat(format),
      FTextForms(textForms),
      FCodePage(codePage),
      FConverter(codePage),
      FCodePageAvailable(CodePageAvailable(codePage)),
      FReader(table) {
  FAsciiFastPath = FConverter.KeepsAscii();
  for (const TImageField& field : FReader.Fields()) {
    TColumn column{&field, {}};
    if (!FColumns.empty()) column.Key += ',';
    AppendName(column.Key, field.Field->FieldName());
    column.Key += ':';
    FColumns.push_back(std::move(column));
  }
}

TCodePageConverter& TRecordExport::Converter() {
  if (!FCodePageAvailable)
    throw EConvertError("Code page " + std::to_string(FCodePage) + " is not available");
  return FConverter;
}

void TRecordExport::AppendHeader(std::string& out) {
  if (FFormat == TExportFormat::efCsv) {
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      if (i > 0) out += ',';
      AppendName(out, FColumns[i].Plan->Field->FieldName());
    }
    out += "\r\n";
    return;
  }
  out += "{\"fields\":[";
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TDbfFieldDef* def = FColumns[i].Plan->Def;
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendName(out, FColumns[i].Plan->Field->FieldName());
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

void TRecordExport::AppendRecord(std::string& out) {
  const bool json = FFormat == TExportFormat::efJsonl;
  const std::span<const std::uint8_t> image = FTable.CurrentRecordImage();
  FLine.Begin(out);
  if (json) FLine.Put('{');
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TColumn& column = FColumns[i];
    if (json)
      FLine.Put(column.Key);
    else if (i > 0)
      FLine.Put(',');
    if (FTextForms)
      PutTableText(column.Plan->Field->AsString());
    else
      PutValue(*column.Plan, image);
  }
  FLine.Put(json ? std::string_view("}\n") : std::string_view("\r\n"));
  FLine.End();
}

void TRecordExport::PutValue(const TImageField& field, std::span<const std::uint8_t> image) {
  const bool json = FFormat == TExportFormat::efJsonl;
  // Stored numbers and dates print as they are: straight into the line.
  if (field.Stored != sfNone && !field.HasNullBit && !image.empty()) {
    const std::string_view stored = field.StoredBytes(image);
    if (field.Stored == sfText) {
      const std::optional<std::string_view> text = UnpaddedText(stored, field.Def->Size());
      if (!text) {
        PutNull();
      } else if (json && FAsciiFastPath && field.CodePageText && IsPlainAscii(*text)) {
        // Plain ASCII holds no zero byte: the text is all there is before the padding.
        PutQuoted(*text);
      } else {
        PutText(field, text->substr(0, FirstZero(*text)));
      }
      return;
    }
    if (json && field.Stored == sfDate && StoredDate(stored)) {
      // A JSON string of the stored digits with the ISO separators.
      const char day[] = {'"',       stored[0], stored[1], stored[2], stored[3], '-',
                          stored[4], stored[5], '-',       stored[6], stored[7], '"'};
      FLine.Put(std::string_view(day, sizeof day));
      return;
    }
    if (field.Stored == sfExactDecimal) {
      // Exact digits are written in the line itself.
      const std::int32_t scale = field.Def->Precision();
      if (char* end = FLine.Room(CanonicalDecimalRoom(stored, scale))) {
        if (const auto kind = WriteCanonicalDecimal(stored, scale, end)) {
          if (*kind == ckNull)
            PutNull();
          else
            FLine.Advance(end);
          return;
        }
      }
    }
    FPiece.clear();
    if (const auto kind = AppendStoredValue(field.Stored, stored, *field.Def, FPiece)) {
      if (*kind == ckNull)
        PutNull();
      else
        FLine.Put(FPiece);
      return;
    }
  }
  // Whole numbers, amounts and booleans print bare in both formats.
  if ((field.Layout == vlInt16 || field.Layout == vlUInt16 || field.Layout == vlInt32 ||
       field.Layout == vlInt64 || field.Layout == vlBoolean || field.Layout == vlScaledAmount) &&
      !image.empty()) {
    FPiece.clear();
    if (FReader.AppendDecoded(field, image, FPiece) == ckNull)
      PutNull();
    else
      FLine.Put(FPiece);
    return;
  }
  std::string_view view;
  const TCanonicalKind kind = FReader.Canonical(field, image, view);
  switch (kind) {
    case ckNull:
      PutNull();
      return;
    case ckText:
      PutText(field, view);
      return;
    case ckNumber:
    case ckBoolean:
      FLine.Put(view);
      return;
    case ckNotANumber:
      PutString(view);
      return;
    case ckDate:
    case ckTime:
    case ckDateTime:
      // Digits and separators only: a JSON string or a CSV field as they are.
      if (json) FLine.Put('"');
      FLine.Put(view);
      if (json) FLine.Put('"');
      return;
    case ckBinary:
      PutBinary(view);
      return;
  }
}

void TRecordExport::PutNull() {
  if (FFormat == TExportFormat::efJsonl) FLine.Put("null");
}

void TRecordExport::PutQuoted(std::string_view plain) {
  FLine.Put('"');
  FLine.Put(plain);
  FLine.Put('"');
}

void TRecordExport::PutString(std::string_view utf8) {
  FPiece.clear();
  AppendString(FPiece, utf8);
  FLine.Put(FPiece);
}

void TRecordExport::PutText(const TImageField& field, std::string_view text) {
  if (field.CodePageText)
    PutTableText(text);
  else
    PutString(text);
}

void TRecordExport::PutTableText(std::string_view bytes) {
  // Most text is plain ASCII: no conversion, no escaping.
  if (FAsciiFastPath && FFormat == TExportFormat::efJsonl && IsPlainAscii(bytes)) {
    PutQuoted(bytes);
    return;
  }
  if (FAsciiFastPath && IsAscii(bytes)) {
    PutString(bytes);
    return;
  }
  FScratch.clear();
  Converter().AppendUtf8(bytes, FScratch);
  PutString(FScratch);
}

void TRecordExport::PutBinary(std::string_view bytes) {
  // The base64 alphabet needs no escaping or quoting.
  const bool json = FFormat == TExportFormat::efJsonl;
  FPiece = json ? "\"b64:" : "b64:";
  AppendBase64(FPiece, bytes);
  if (json) FPiece += '"';
  FLine.Put(FPiece);
}

void TRecordExport::AppendString(std::string& out, std::string_view utf8) const {
  if (FFormat == TExportFormat::efJsonl)
    AppendJsonString(out, utf8);
  else
    AppendCsvField(out, utf8, true);
}

void TRecordExport::AppendName(std::string& out, std::string_view name) {
  // Names are shown even where text of a code page without a converter is refused.
  FScratch.clear();
  FConverter.AppendUtf8(name, FScratch);
  AppendString(out, FScratch);
}

}  // namespace varkelo
