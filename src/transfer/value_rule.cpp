#include "transfer/value_rule.h"

namespace varkelo {

bool IsCodePageText(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftMemo || type == ftFmtMemo;
}

TValueProblem FieldValueText(const TField& field, TTableText& tableText, std::string& out) {
  out.clear();
  std::string text = field.AsString();
  if (field.DataType() == ftInteger && text.empty()) {
    out = "0";
    return vpNone;
  }
  if (text.find('\0') != std::string::npos) return vpZeroByte;
  if (IsCodePageText(field.DataType()))
    return tableText.AppendUtf8(text, out) ? vpNone : vpNotRepresentable;
  if (!IsValidUtf8(text)) return vpNotRepresentable;
  out = std::move(text);
  return vpNone;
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
