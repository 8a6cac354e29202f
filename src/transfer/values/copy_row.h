// The current record of the source as one row of COPY text
// (sql/core/copy_text.h), each value what the run sends (value_rule.h): the
// wizard's text forms, or, typed, the typed forms with absent values as \N;
// text in UTF-8, bytes as their hex text. The row is written straight into
// the caller's buffer.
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
  friend class TValueWriter;
  // The COPY syntax of a row's values.
  TValueProblem Put(std::size_t index, TValueText value);

  TValueWriter FWriter;
  TRunValueRule FRule;
  std::string* FOut = nullptr;
};

}  // namespace varkelo
