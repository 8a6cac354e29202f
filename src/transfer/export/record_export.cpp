#include "transfer/export/record_export.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/exceptions.h"
#include "data/kinds/field_kind_traits.h"
#include "data/stream.h"
#include "dbf/fields/stored_value.h"
#include "transfer/export/base64.h"
#include "transfer/export/csv_text.h"
#include "transfer/export/json_text.h"

namespace varkelo {

namespace {

// Printable ASCII that a JSON string takes as it is.
bool IsPlainAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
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
      FCodePageAvailable(CodePageAvailable(codePage)) {
  FAsciiFastPath = FConverter.KeepsAscii();
  const bool nullFlags = table.DbfFile() != nullptr && table.DbfFile()->NullField() != nullptr;
  std::size_t valueSize = 16;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& field = table.Fields()[i];
    const TDbfFieldDef* def = table.DbfFieldDef(i);
    TColumn column{};
    column.Field = &field;
    column.Def = def;
    column.Type = field.DataType();
    column.Layout = def != nullptr ? ValueLayout(column.Type) : vlNone;
    column.CodePageText = IsCodePageText(column.Type);
    column.HasNullBit = nullFlags && def != nullptr && def->NullPosition() >= 0;
    column.Stored = def != nullptr ? StoredFormOf(*def, column.Type) : sfNone;
    if (column.Stored != sfNone) {
      column.Offset = static_cast<std::size_t>(std::max(def->Offset(), 0));
      column.Width = static_cast<std::size_t>(std::max(def->ReadWidth(), 0));
      if (column.Offset + column.Width > static_cast<std::size_t>(table.DbfFile()->RecordSize()))
        column.Stored = sfNone;
    }
    if (i > 0) column.Key += ',';
    AppendName(column.Key, field.FieldName());
    column.Key += ':';
    FColumns.push_back(std::move(column));
    // Text and bytes need their size, a terminating zero or a 2-byte length.
    const std::int32_t size = std::max(field.Size(), def != nullptr ? def->Size() : 0);
    valueSize = std::max(valueSize, static_cast<std::size_t>(std::max(size, 0)) + 3);
  }
  FValue.assign(valueSize, '\0');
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
      AppendName(out, FColumns[i].Field->FieldName());
    }
    out += "\r\n";
    return;
  }
  out += "{\"fields\":[";
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TDbfFieldDef* def = FColumns[i].Def;
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendName(out, FColumns[i].Field->FieldName());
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
      AppendTableText(out, column.Field->AsString());
    else
      AppendValue(out, column, image);
  }
  out += json ? "}\n" : "\r\n";
}

TCanonicalKind TRecordExport::ReadValue(const TColumn& column,
                                        std::span<const std::uint8_t> image) {
  FView = {};
  if (column.Layout == vlNone || image.empty()) return ckNull;
  const TDbfFile& file = *FTable.DbfFile();
  if (column.HasNullBit && !file.GetFieldDataFromDef(*column.Def, column.Type, image, nullptr))
    return ckNull;
  if (column.Stored != sfNone) {
    const std::string_view stored(reinterpret_cast<const char*>(image.data()) + column.Offset,
                                  column.Width);
    if (const auto value = ReadStoredValue(column.Stored, stored, *column.Def, FCanonical)) {
      FView = value->Text;
      return value->Kind;
    }
  }
  FCanonical.clear();
  const bool blob = column.Layout == vlTextBlob || column.Layout == vlBinaryBlob;
  // Blob kinds only answer presence; their contents come through a stream.
  if (!file.GetFieldDataFromDef(*column.Def, column.Type, image, blob ? nullptr : FValue.data()))
    return ckNull;
  TCanonicalKind kind = column.Layout == vlTextBlob ? ckText : ckBinary;
  if (!blob) {
    kind = AppendCanonicalValue(column.Layout, FValue.data(), column.Field->Size(), FCanonical);
  } else if (TBlobStreamRef stream = FTable.CreateBlobStream(*column.Field, bmRead)) {
    const auto* memory = dynamic_cast<const TMemoryStream*>(stream.Get());
    if (memory != nullptr)
      FCanonical.append(memory->Data());
    else
      FCanonical = stream->ReadAll();
  }
  FView = FCanonical;
  return kind;
}

void TRecordExport::AppendValue(std::string& out, const TColumn& column,
                                std::span<const std::uint8_t> image) {
  const bool json = FFormat == TExportFormat::efJsonl;
  // Stored numbers and dates print as they are: straight into the line.
  if (column.Stored != sfNone && !column.HasNullBit && !image.empty()) {
    const std::string_view stored(reinterpret_cast<const char*>(image.data()) + column.Offset,
                                  column.Width);
    if (column.Stored == sfText) {
      const std::optional<TStoredValue> text =
          ReadStoredValue(sfText, stored, *column.Def, FCanonical);
      if (text->Kind == ckNull)
        AppendNull(out);
      else
        AppendText(out, column, text->Text);
      return;
    }
    const std::size_t start = out.size();
    const bool quoted = json && column.Stored == sfDate;
    if (quoted) out += '"';
    if (const auto kind = AppendStoredValue(column.Stored, stored, *column.Def, out)) {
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
  if ((column.Layout == vlInt16 || column.Layout == vlUInt16 || column.Layout == vlInt32 ||
       column.Layout == vlInt64 || column.Layout == vlBoolean || column.Layout == vlScaledAmount) &&
      !image.empty()) {
    if (FTable.DbfFile()->GetFieldDataFromDef(*column.Def, column.Type, image, FValue.data()))
      AppendCanonicalValue(column.Layout, FValue.data(), column.Field->Size(), out);
    else
      AppendNull(out);
    return;
  }
  const TCanonicalKind kind = ReadValue(column, image);
  switch (kind) {
    case ckNull:
      AppendNull(out);
      return;
    case ckText:
      AppendText(out, column, FView);
      return;
    case ckNumber:
    case ckBoolean:
      out += FView;
      return;
    case ckNotANumber:
      AppendString(out, FView);
      return;
    case ckDate:
    case ckTime:
    case ckDateTime:
      // Digits and separators only: a JSON string or a CSV field as they are.
      if (json) out += '"';
      out += FView;
      if (json) out += '"';
      return;
    case ckBinary:
      AppendBinary(out, FView);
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

void TRecordExport::AppendText(std::string& out, const TColumn& column, std::string_view text) {
  if (column.CodePageText)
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
