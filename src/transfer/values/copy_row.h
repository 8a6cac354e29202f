// The current record of the source as one row of COPY text
// (sql/core/copy_text.h), each value what the run sends (value_rule.h): the
// wizard's text forms, or, typed, the typed forms with absent values as \N;
// text in UTF-8, bytes as bytea's hex input. The row is written straight
// into the caller's buffer.
#pragma once

#include <optional>
#include <string>

#include "data/source_table.h"
#include "transfer/values/table_text.h"
#include "transfer/values/value_rule.h"
#include "transfer/values/value_writer.h"

namespace varkelo {

class TCopyRowWriter {
 public:
  TCopyRowWriter(TSourceTable& source, bool typed, TTableText& tableText);

  // Appends the current record's row, ended by a line feed. A value that
  // cannot be sent leaves `out` as it was and is told instead.
  std::optional<TValueFailure> AppendRow(std::string& out);

 private:
  class TCopySyntax final : public TRunValueSyntax {
   public:
    using TRunValueSyntax::TRunValueSyntax;
    std::string* Out = nullptr;

   private:
    void PutNull(std::size_t index) override;
    TValueProblem PutText(std::size_t index, std::string_view utf8) override;
    void PutBare(std::size_t index, std::string_view text) override;
    void PutBytes(std::size_t index, std::string_view bytes) override;
    void Separate(std::size_t index) {
      if (index > 0) *Out += '\t';
    }
  };

  TValueWriter FWriter;
  TCopySyntax FSyntax;
};

}  // namespace varkelo
