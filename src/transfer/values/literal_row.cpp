// Quoting a record's values as SQL literals.
#include "transfer/values/literal_row.h"

namespace varkelo {

TLiteralRow::TLiteralRow(const TDataSet& source, TTableText& tableText, TSqlDialect dialect,
                         std::vector<bool> bytesAsText, std::size_t columns)
    : TRunValueSyntax(source, tableText),
      FDialect(dialect),
      FBytesAsText(std::move(bytesAsText)),
      FValues(columns),
      FAbsent(columns, false) {}

void TLiteralRow::PutNull(std::size_t index) {
  FAbsent[index] = true;
  FValues[index] = "NULL";
}

TValueProblem TLiteralRow::PutText(std::size_t index, std::string_view utf8) {
  PutBare(index, utf8);
  return vpNone;
}

void TLiteralRow::PutBare(std::size_t index, std::string_view text) {
  FAbsent[index] = false;
  FValues[index] = QuoteLiteral(FDialect, text);
}

void TLiteralRow::PutBytes(std::size_t index, std::string_view bytes) {
  FAbsent[index] = false;
  FValues[index] = FBytesAsText[index] ? QuoteLiteral(FDialect, ByteaText(bytes))
                                       : BinaryLiteral(FDialect, bytes);
}

}  // namespace varkelo
