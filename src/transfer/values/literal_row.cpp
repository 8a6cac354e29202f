// Quoting a record's values as SQL literals.
#include "transfer/values/literal_row.h"

#include "sql/core/sql_literal.h"

namespace varkelo {

TLiteralRow::TLiteralRow(const TDataSet& source, TTableText& tableText, const TServerFamily& family,
                         std::vector<bool> bytesAsText, std::size_t columns)
    : FRule(source, tableText),
      FFamily(family),
      FBytesAsText(std::move(bytesAsText)),
      FValues(columns),
      FAbsent(columns, false) {}

TValueProblem TLiteralRow::Put(std::size_t index, TValueText value) {
  if (const TValueProblem problem = FRule.Apply(index, value); problem != vpNone) return problem;
  FAbsent[index] = value.Kind == ckNull;
  switch (value.Kind) {
    case ckNull:
      FValues[index] = "NULL";
      break;
    case ckBinary:
      FValues[index] = FBytesAsText[index] ? FFamily.QuoteLiteral(HexBytesText(value.Text))
                                           : FFamily.BinaryLiteral(value.Text);
      break;
    case ckBoolean:
      FValues[index] = FFamily.BooleanLiteral(value.Text == "true");
      break;
    default:
      FValues[index] = FFamily.QuoteLiteral(value.Text);
      break;
  }
  return vpNone;
}

}  // namespace varkelo
