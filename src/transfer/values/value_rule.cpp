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

TRunValueRule::TRunValueRule(const TDataSet& source, TTableText& tableText)
    : FTableText(tableText) {
  for (const auto& field : source.Fields()) {
    const TFieldType type = field->DataType();
    FRules.push_back({IsCodePageText(type), ValueLayout(type) == vlTextBlob, type == ftInteger});
  }
}

TValueProblem TRunValueRule::ApplyToText(std::size_t index, TValueText& value) {
  const TFieldRule& rule = FRules[index];
  const std::string_view text = value.Text;
  if (text.empty() && rule.ZeroWhenEmpty) {
    value = {ckNumber, "0"};
    return vpNone;
  }
  if (rule.MayHoldZero && text.find('\0') != std::string_view::npos) return vpZeroByte;
  if (!rule.CodePageText) return IsValidUtf8(text) ? vpNone : vpNotRepresentable;
  // Most text is plain ASCII, which is its own UTF-8.
  if (FTableText.KeepsAscii() && IsAscii(text)) return vpNone;
  FUtf8.clear();
  if (!FTableText.AppendUtf8(text, FUtf8)) return vpNotRepresentable;
  value.Text = FUtf8;
  return vpNone;
}

TMessage ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                             int codePage) {
  if (problem == vpZeroByte) return {miValueZeroByte, {record, field.FieldName()}};
  if (!IsCodePageText(field.DataType()) || codePage == kUtf8CodePage)
    return {miValueNotUtf8, {record, field.FieldName()}};
  return {miValueNotInCodePage, {record, field.FieldName(), codePage}};
}

}  // namespace varkelo
