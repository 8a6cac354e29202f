// The text the run sends for a value, and the conversion it goes through.
#include "transfer/values/value_rule.h"

#include <algorithm>

#include "data/canonical_value.h"
#include "data/kinds/field_kind_traits.h"

namespace varkelo {

std::unique_ptr<TTableText> OpenTableText(const TDataSet& source, int codePage) {
  const bool hasText =
      std::any_of(source.Fields().begin(), source.Fields().end(),
                  [](const auto& field) { return IsCodePageText(field->DataType()); });
  if (hasText && !source.IsEmpty()) return std::make_unique<TTableText>(codePage);
  return std::make_unique<TTableText>(CodePageAvailable(codePage) ? codePage : kUtf8CodePage);
}

namespace {

// Kinds whose text never holds a zero byte: character text ends at the first
// one, and the number, date and boolean forms are made here.
bool TextIsZeroFree(TFieldType type) {
  switch (ValueLayout(type)) {
    case vlNone:
    case vlBytes:
    case vlVarBytes:
    case vlTextBlob:
    case vlBinaryBlob:
      return false;
    default:
      return true;
  }
}

// Text of a kind in the table's code page is converted; every other kind's
// text is sent as it is and must already be UTF-8.
TValueProblem TextToUtf8(TFieldType type, TTableText& tableText, std::string& text) {
  if (IsCodePageText(type)) return tableText.ToUtf8(text) ? vpNone : vpNotRepresentable;
  return IsValidUtf8(text) ? vpNone : vpNotRepresentable;
}

}  // namespace

TValueProblem FieldValueText(const TField& field, TTableText& tableText, std::string& out) {
  field.AsStringTo(out);
  const TFieldType type = field.DataType();
  if (type == ftInteger && out.empty()) {
    out = "0";
    return vpNone;
  }
  if (!TextIsZeroFree(type) && out.find('\0') != std::string::npos) return vpZeroByte;
  return TextToUtf8(type, tableText, out);
}

TFieldValue ReadFieldValue(const TField& field, bool typed, TTableText& tableText,
                           std::string& out) {
  const bool binary = IsBinaryLayout(ValueLayout(field.DataType()));
  if (!typed) {
    if (binary) {
      field.AsStringTo(out);
      return {vpNone, false, true};
    }
    return {FieldValueText(field, tableText, out), false, false};
  }
  out.clear();
  switch (CanonicalValue(field, out)) {
    case ckNull:
      return {vpNone, true, false};
    case ckBinary:
      return {vpNone, false, true};
    case ckText:
      if (out.find('\0') != std::string::npos) return {vpZeroByte, false, false};
      return {TextToUtf8(field.DataType(), tableText, out), false, false};
    default:
      return {};
  }
}

TMessage ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                             int codePage) {
  if (problem == vpZeroByte) return {miValueZeroByte, {record, field.FieldName()}};
  if (!IsCodePageText(field.DataType()) || codePage == kUtf8CodePage)
    return {miValueNotUtf8, {record, field.FieldName()}};
  return {miValueNotInCodePage, {record, field.FieldName(), codePage}};
}

}  // namespace varkelo
