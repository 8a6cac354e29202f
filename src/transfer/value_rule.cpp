#include "transfer/value_rule.h"

namespace varkelo {

bool IsCodePageText(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftMemo || type == ftFmtMemo;
}

namespace {

// Kinds whose text never holds a zero byte: character text ends at the first
// one, and the number, date and boolean forms are made here.
bool TextIsZeroFree(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return true;
    default:
      return false;
  }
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
  if (IsCodePageText(type)) return tableText.ToUtf8(out) ? vpNone : vpNotRepresentable;
  return IsValidUtf8(out) ? vpNone : vpNotRepresentable;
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
