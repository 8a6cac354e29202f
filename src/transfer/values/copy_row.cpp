// Writing a record as a row of COPY text.
#include "transfer/values/copy_row.h"

#include "dbf/fields/stored_value.h"
#include "sql/core/copy_text.h"

namespace varkelo {

namespace {

bool IsZeroFreeText(std::string_view text) {
  return text.find('\0') == std::string_view::npos;
}

}  // namespace

TCopyRowWriter::TCopyRowWriter(TDataSet& source, bool typed, TTableText& tableText)
    : FTyped(typed), FTableText(tableText) {
  for (const auto& field : source.Fields()) FFields.push_back(field.get());
  if (auto* table = dynamic_cast<TDbfTable*>(&source)) {
    FReader = std::make_unique<TRecordImageReader>(*table);
    const TFormatSettings& settings = table->FormatSettings();
    FTextForms = TTextFormSettings::Of(settings);
    FPlainTextForms = IsPlainCopyText(std::string_view(&settings.DecimalSeparator, 1)) &&
                      (!FTextForms.ShortDate || IsPlainCopyText(FTextForms.ShortDate->Literals()));
  }
}

std::optional<TValueFailure> TCopyRowWriter::AppendRow(std::string& out) {
  const std::size_t start = out.size();
  // A table file's record as its image holds it; no image, through the fields.
  const std::span<const std::uint8_t> image =
      FReader ? FReader->Image() : std::span<const std::uint8_t>();
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    if (i > 0) out += '\t';
    const TValueProblem problem = image.empty()
                                      ? AppendFieldValue(out, *FFields[i])
                                      : AppendImageField(out, FReader->Fields()[i], image);
    if (problem != vpNone) {
      out.resize(start);
      return TValueFailure{problem, i};
    }
  }
  out += '\n';
  return std::nullopt;
}

TValueProblem TCopyRowWriter::AppendImageField(std::string& out, const TImageField& field,
                                               std::span<const std::uint8_t> image) {
  return FTyped ? AppendTypedImageField(out, field, image)
                : AppendPlainImageField(out, field, image);
}

TValueProblem TCopyRowWriter::AppendPlainImageField(std::string& out, const TImageField& field,
                                                    std::span<const std::uint8_t> image) {
  if (field.Stored != sfNone && !field.HasNullBit) {
    const std::string_view stored = field.StoredBytes(image);
    if (field.Stored == sfText) {
      const std::optional<std::string_view> text = UnpaddedText(stored, field.Def->Size());
      // No value is an empty text.
      return text ? AppendStoredText(out, field, *text) : vpNone;
    }
    const std::size_t start = out.size();
    if (FPlainTextForms &&
        AppendStoredTextForm(field.Stored, field.Type, stored, FTextForms, out)) {
      // The value rule's text of a whole number without a value.
      if (out.size() == start && field.Type == ftInteger) out += '0';
      return vpNone;
    }
  }
  return AppendFieldValue(out, *field.Field);
}

TValueProblem TCopyRowWriter::AppendTypedImageField(std::string& out, const TImageField& field,
                                                    std::span<const std::uint8_t> image) {
  if (field.Stored == sfText && !field.HasNullBit) {
    const std::optional<std::string_view> text =
        UnpaddedText(field.StoredBytes(image), field.Def->Size());
    if (text) return AppendStoredText(out, field, *text);
    out += kCopyNull;
    return vpNone;
  }
  if (field.Stored != sfNone && !field.HasNullBit) {
    // Numbers, dates and booleans are digits, signs and letters: no escapes.
    const std::size_t start = out.size();
    if (const auto kind =
            AppendStoredValue(field.Stored, field.StoredBytes(image), *field.Def, out)) {
      if (*kind == ckNull) {
        out.resize(start);
        out += kCopyNull;
      }
      return vpNone;
    }
  }
  std::string_view view;
  switch (FReader->Canonical(field, image, view)) {
    case ckNull:
      out += kCopyNull;
      return vpNone;
    case ckText:
      if (!IsZeroFreeText(view)) return vpZeroByte;
      return AppendText(out, field.CodePageText, view);
    case ckBinary:
      AppendCopyHexBytes(out, view);
      return vpNone;
    default:
      // Digits, signs, separators, letters: nothing to escape.
      out += view;
      return vpNone;
  }
}

TValueProblem TCopyRowWriter::AppendFieldValue(std::string& out, const TField& field) {
  const TFieldValue value = ReadFieldValue(field, FTyped, FTableText, FScratch);
  if (value.Problem != vpNone) return value.Problem;
  if (value.Absent) {
    out += kCopyNull;
  } else if (value.Binary) {
    AppendCopyHexBytes(out, FScratch);
  } else if (!AppendCopyField(out, FScratch)) {
    return vpZeroByte;
  }
  return vpNone;
}

TValueProblem TCopyRowWriter::AppendStoredText(std::string& out, const TImageField& field,
                                               std::string_view text) {
  // Plain text holds no zero byte: it is all there is before the padding.
  if ((!field.CodePageText || FTableText.KeepsAscii()) && IsPlainCopyText(text)) {
    out.append(text);
    return vpNone;
  }
  // Stored text ends at a zero byte, so what is sent holds none.
  return AppendText(out, field.CodePageText, text.substr(0, FirstZero(text)));
}

TValueProblem TCopyRowWriter::AppendText(std::string& out, bool codePageText,
                                         std::string_view text) {
  // Most text is plain ASCII: no conversion, no escape.
  if ((!codePageText || FTableText.KeepsAscii()) && IsPlainCopyText(text)) {
    out.append(text);
    return vpNone;
  }
  std::string_view utf8 = text;
  if (codePageText) {
    FScratch.clear();
    if (!FTableText.AppendUtf8(text, FScratch)) return vpNotRepresentable;
    utf8 = FScratch;
  } else if (!IsValidUtf8(text)) {
    return vpNotRepresentable;
  }
  return AppendCopyField(out, utf8) ? vpNone : vpZeroByte;
}

}  // namespace varkelo
