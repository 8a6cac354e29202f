// The text the run sends for a value, and the conversion it goes through.
#include "transfer/values/value_rule.h"

#include <algorithm>

#include "data/kinds/field_kind_traits.h"

namespace varkelo {

std::unique_ptr<TTableText> OpenTableText(const TDataSet& source, int codePage) {
  const bool hasText =
      std::any_of(source.Fields().begin(), source.Fields().end(),
                  [](const auto& field) { return IsCodePageText(field->DataType()); });
  if (hasText && !source.IsEmpty()) return std::make_unique<TTableText>(codePage);
  return std::make_unique<TTableText>(CodePageAvailable(codePage) ? codePage : kUtf8CodePage);
}

TRunValueSyntax::TRunValueSyntax(const TDataSet& source, TTableText& tableText)
    : FTableText(tableText) {
  for (const auto& field : source.Fields()) {
    const TFieldType type = field->DataType();
    FRules.push_back({IsCodePageText(type), ValueLayout(type) == vlTextBlob, type == ftInteger});
  }
}

TValueProblem TRunValueSyntax::Put(std::size_t index, const TValueText& value) {
  switch (value.Kind) {
    case ckNull:
      PutNull(index);
      return vpNone;
    case ckText:
      return PutTextValue(index, value.Text);
    case ckBinary:
      PutBytes(index, value.Text);
      return vpNone;
    default:
      PutBare(index, value.Text);
      return vpNone;
  }
}

TValueProblem TRunValueSyntax::PutTextValue(std::size_t index, std::string_view text) {
  const TFieldRule& rule = FRules[index];
  if (text.empty() && rule.ZeroWhenEmpty) {
    PutBare(index, "0");
    return vpNone;
  }
  if (rule.MayHoldZero && text.find('\0') != std::string_view::npos) return vpZeroByte;
  if (!rule.CodePageText) {
    if (!IsValidUtf8(text)) return vpNotRepresentable;
  } else if (!FTableText.KeepsAscii() || !IsAscii(text)) {
    // Most text is plain ASCII, which is its own UTF-8.
    FUtf8.clear();
    if (!FTableText.AppendUtf8(text, FUtf8)) return vpNotRepresentable;
    text = FUtf8;
  }
  return PutText(index, text);
}

std::string ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                                int codePage) {
  std::string message = "Record " + std::to_string(record) + ", campo " + field.FieldName() + ": ";
  if (problem == vpZeroByte)
    return message + "il valore contiene un byte zero, che troncherebbe l'istruzione.";
  if (!IsCodePageText(field.DataType()) || codePage == kUtf8CodePage)
    return message + "il valore non è testo UTF-8 valido.";
  return message + "il valore contiene byte che non sono caratteri della codepage " +
         std::to_string(codePage) + ".";
}

}  // namespace varkelo
