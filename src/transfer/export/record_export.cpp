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

// Printable ASCII that a JSON string takes as it is; eight bytes are
// tested at a time.
bool IsPlainAscii(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  // Bytes equal to `c` get their high bit set (and maybe a byte after one).
  const auto equal = [](std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x;
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    // Controls, 0x7F and above, quotes and backslashes.
    if (((word - kOnes * 0x20) | (word + kOnes) | word | equal(word, '"') | equal(word, '\\')) &
        kHighBits)
      break;
  }
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
  });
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
  if (json) out += '{';
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TColumn& column = FColumns[i];
    if (json)
      out += column.Key;
    else if (i > 0)
      out += ',';
    if (FTextForms)
      AppendTableText(out, column.Plan->Field->AsString());
    else
      AppendValue(out, *column.Plan, image);
  }
  out += json ? "}\n" : "\r\n";
}

void TRecordExport::AppendValue(std::string& out, const TImageField& field,
                                std::span<const std::uint8_t> image) {
  const bool json = FFormat == TExportFormat::efJsonl;
  // Stored numbers and dates print as they are: straight into the line.
  if (field.Stored != sfNone && !field.HasNullBit && !image.empty()) {
    const std::string_view stored = field.StoredBytes(image);
    if (field.Stored == sfText) {
      const std::optional<TStoredValue> text =
          ReadStoredValue(sfText, stored, *field.Def, FCanonical);
      if (text->Kind == ckNull)
        AppendNull(out);
      else
        AppendText(out, field, text->Text);
      return;
    }
    const std::size_t start = out.size();
    const bool quoted = json && field.Stored == sfDate;
    if (quoted) out += '"';
    if (const auto kind = AppendStoredValue(field.Stored, stored, *field.Def, out)) {
      if (*kind != ckNull) {
        if (quoted) out += '"';
        return;
      }
      out.resize(start);
      AppendNull(out);
      return;
    }
    out.resize(start);
  }
  // Whole numbers, amounts and booleans print bare in both formats.
  if ((field.Layout == vlInt16 || field.Layout == vlUInt16 || field.Layout == vlInt32 ||
       field.Layout == vlInt64 || field.Layout == vlBoolean || field.Layout == vlScaledAmount) &&
      !image.empty()) {
    if (FReader.AppendDecoded(field, image, out) == ckNull) AppendNull(out);
    return;
  }
  std::string_view view;
  const TCanonicalKind kind = FReader.Canonical(field, image, view);
  switch (kind) {
    case ckNull:
      AppendNull(out);
      return;
    case ckText:
      AppendText(out, field, view);
      return;
    case ckNumber:
    case ckBoolean:
      out += view;
      return;
    case ckNotANumber:
      AppendString(out, view);
      return;
    case ckDate:
    case ckTime:
    case ckDateTime:
      // Digits and separators only: a JSON string or a CSV field as they are.
      if (json) out += '"';
      out += view;
      if (json) out += '"';
      return;
    case ckBinary:
      AppendBinary(out, view);
      return;
  }
}

void TRecordExport::AppendNull(std::string& out) const {
  if (FFormat == TExportFormat::efJsonl) out += "null";
}

void TRecordExport::AppendString(std::string& out, std::string_view utf8) const {
  if (FFormat == TExportFormat::efJsonl)
    AppendJsonString(out, utf8);
  else
    AppendCsvField(out, utf8, true);
}

void TRecordExport::AppendText(std::string& out, const TImageField& field, std::string_view text) {
  if (field.CodePageText)
    AppendTableText(out, text);
  else
    AppendString(out, text);
}

void TRecordExport::AppendTableText(std::string& out, std::string_view bytes) {
  // Most text is plain ASCII: no conversion, no escaping.
  if (FAsciiFastPath && FFormat == TExportFormat::efJsonl && IsPlainAscii(bytes)) {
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
  Converter().AppendUtf8(bytes, FScratch);
  AppendString(out, FScratch);
}

void TRecordExport::AppendName(std::string& out, std::string_view name) {
  // Names are shown even where text of a code page without a converter is refused.
  FScratch.clear();
  FConverter.AppendUtf8(name, FScratch);
  AppendString(out, FScratch);
}

void TRecordExport::AppendBinary(std::string& out, std::string_view bytes) {
  // The base64 alphabet needs no escaping or quoting.
  const bool json = FFormat == TExportFormat::efJsonl;
  out += json ? "\"b64:" : "b64:";
  AppendBase64(out, bytes);
  if (json) out += '"';
}

}  // namespace varkelo
