// Quoting a record's values as SQL literals.
#include "transfer/values/literal_row.h"

namespace varkelo {

TLiteralRow::TLiteralRow(const TDataSet& source, TTableText& tableText, TSqlDialect dialect,
                         std::vector<bool> bytesAsText, std::size_t columns)
    : FRule(source, tableText),
      FDialect(dialect),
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
      FValues[index] = FBytesAsText[index] ? QuoteLiteral(FDialect, ByteaText(value.Text))
                                           : BinaryLiteral(FDialect, value.Text);
      break;
    default:
      FValues[index] = QuoteLiteral(FDialect, value.Text);
      break;
  }
  return vpNone;
}

}  // namespace varkelo
