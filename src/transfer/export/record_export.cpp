// Writing records as JSON lines or CSV.
#include "transfer/export/record_export.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/exceptions.h"
#include "data/kinds/field_kind_traits.h"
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

TRecordExport::TRecordExport(TSourceTable& table, TExportFormat format, bool textForms,
                             int codePage)
    : FTable(table),
      FFormat(format),
      FTextForms(textForms),
      FCodePage(codePage),
      FConverter(codePage),
      FCodePageAvailable(CodePageAvailable(codePage)),
      FWriter(table, textForms ? vfPlain : vfTyped) {
  FAsciiFastPath = FConverter.KeepsAscii();
  for (const auto& field : table.Fields()) {
    std::string key = FColumns.empty() ? "" : ",";
    AppendName(key, field->FieldName());
    key += ':';
    FColumns.push_back({std::move(key), IsCodePageText(field->DataType())});
  }
}

TCodePageConverter& TRecordExport::Converter() {
  if (!FCodePageAvailable)
    throw EConvertError("Code page " + std::to_string(FCodePage) + " is not available");
  return FConverter;
}

void TRecordExport::AppendHeader(std::string& out) {
  const int count = FTable.FieldCount();
  if (FFormat == TExportFormat::efCsv) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      AppendName(out, FTable.Fields()[i].FieldName());
    }
    out += "\r\n";
    return;
  }
  out += "{\"fields\":[";
  for (int i = 0; i < count; ++i) {
    const TStoredField stored = FTable.StoredField(i);
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendName(out, FTable.Fields()[i].FieldName());
    out += ",\"type\":";
    AppendJsonString(out, std::string_view(&stored.Type, 1));
    out += ",\"size\":";
    AppendNumber(out, stored.Size);
    out += ",\"precision\":";
    AppendNumber(out, stored.Precision);
    out += ",\"length\":";
    AppendNumber(out, stored.Length);
    out += ",\"decimals\":";
    AppendNumber(out, stored.Decimals);
    out += '}';
  }
  out += "]}\n";
}

void TRecordExport::AppendRecord(std::string& out) {
  const bool json = FFormat == TExportFormat::efJsonl;
  FLine.Begin(out);
  if (json) FLine.Put('{');
  // No value is refused here: every one has a form in either format.
  FWriter.Write(*this);
  FLine.Put(json ? std::string_view("}\n") : std::string_view("\r\n"));
  FLine.End();
}

TValueProblem TRecordExport::Put(std::size_t index, const TValueText& value) {
  if (FFormat == TExportFormat::efJsonl)
    FLine.Put(FColumns[index].Key);
  else if (index > 0)
    FLine.Put(',');
  // The wizard's text forms are all taken for the table's text.
  if (FTextForms)
    PutTableText(value.Text);
  else
    PutTyped(index, value);
  return vpNone;
}

void TRecordExport::PutTyped(std::size_t index, const TValueText& value) {
  switch (value.Kind) {
    case ckNull:
      PutNull();
      return;
    case ckText:
      if (FColumns[index].CodePageText)
        PutTableText(value.Text);
      else
        PutString(value.Text);
      return;
    case ckNumber:
    case ckBoolean:
      // Bare in both formats.
      FLine.Put(value.Text);
      return;
    case ckNotANumber:
      PutString(value.Text);
      return;
    case ckDate:
    case ckTime:
    case ckDateTime:
      // Digits and separators only: a JSON string or a CSV field as they are.
      if (FFormat == TExportFormat::efJsonl)
        PutQuoted(value.Text);
      else
        FLine.Put(value.Text);
      return;
    case ckBinary:
      PutBinary(value.Text);
      return;
  }
}

void TRecordExport::PutNull() {
  if (FFormat == TExportFormat::efJsonl) FLine.Put("null");
}

void TRecordExport::PutQuoted(std::string_view plain) {
  // Written at once where the line has room for it.
  if (char* at = FLine.Room(plain.size() + 2)) {
    *at++ = '"';
    // An empty value's text may point nowhere, which memcpy must not see.
    if (!plain.empty()) std::memcpy(at, plain.data(), plain.size());
    at += plain.size();
    *at++ = '"';
    FLine.Advance(at);
    return;
  }
  FLine.Put('"');
  FLine.Put(plain);
  FLine.Put('"');
}

void TRecordExport::PutString(std::string_view utf8) {
  FPiece.clear();
  AppendString(FPiece, utf8);
  FLine.Put(FPiece);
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
