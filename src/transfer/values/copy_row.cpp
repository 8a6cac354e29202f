// Writing a record as a row of COPY text.
#include "transfer/values/copy_row.h"

#include "sql/core/copy_text.h"

namespace varkelo {

TCopyRowWriter::TCopyRowWriter(TSourceTable& source, bool typed, TTableText& tableText)
    : FWriter(source, typed ? vfTyped : vfPlain), FSyntax(source, tableText) {}

std::optional<TValueFailure> TCopyRowWriter::AppendRow(std::string& out) {
  const std::size_t start = out.size();
  FSyntax.Out = &out;
  if (const std::optional<TValueFailure> failure = FWriter.Write(FSyntax)) {
    out.resize(start);
    return failure;
  }
  out += '\n';
  return std::nullopt;
}

void TCopyRowWriter::TCopySyntax::PutNull(std::size_t index) {
  Separate(index);
  *Out += kCopyNull;
}

TValueProblem TCopyRowWriter::TCopySyntax::PutText(std::size_t index, std::string_view utf8) {
  Separate(index);
  return AppendCopyField(*Out, utf8) ? vpNone : vpZeroByte;
}

void TCopyRowWriter::TCopySyntax::PutBare(std::size_t index, std::string_view text) {
  Separate(index);
  *Out += text;
}

void TCopyRowWriter::TCopySyntax::PutBytes(std::size_t index, std::string_view bytes) {
  Separate(index);
  AppendCopyBytea(*Out, bytes);
}

}  // namespace varkelo
