// Writing a record as a row of COPY text.
#include "transfer/values/copy_row.h"

#include "sql/core/copy_text.h"

namespace varkelo {

TCopyRowWriter::TCopyRowWriter(TSourceTable& source, bool typed, TTableText& tableText)
    : FWriter(source, typed ? vfTyped : vfPlain), FRule(source, tableText) {}

std::optional<TValueFailure> TCopyRowWriter::AppendRow(std::string& out) {
  const std::size_t start = out.size();
  FOut = &out;
  if (const std::optional<TValueFailure> failure = FWriter.Write(*this)) {
    out.resize(start);
    return failure;
  }
  out += '\n';
  return std::nullopt;
}

TValueProblem TCopyRowWriter::Put(std::size_t index, TValueText value) {
  if (const TValueProblem problem = FRule.Apply(index, value); problem != vpNone) return problem;
  std::string& out = *FOut;
  if (index > 0) out += '\t';
  switch (value.Kind) {
    case ckNull:
      out += kCopyNull;
      return vpNone;
    case ckText:
      return AppendCopyField(out, value.Text) ? vpNone : vpZeroByte;
    case ckBinary:
      AppendCopyHexBytes(out, value.Text);
      return vpNone;
    default:
      // Digits, signs, separators and letters: nothing to escape.
      out += value.Text;
      return vpNone;
  }
}

}  // namespace varkelo
