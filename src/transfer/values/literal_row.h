// The current record's values as the SQL literals of the exact and batch
// modes' INSERTs (value_rule.h): every value quoted as text in the family's
// dialect, no value as NULL, bytes as the dialect's binary literal or, for a
// column that keeps them as text, as their hex text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/sql_dialect.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

class TLiteralRow final : public TRunValueSyntax {
 public:
  // `bytesAsText`: for each field, whether its column keeps bytes as text;
  // `columns`: the row's length, which may exceed the fields.
  TLiteralRow(const TDataSet& source, TTableText& tableText, TSqlDialect dialect,
              std::vector<bool> bytesAsText, std::size_t columns);

  std::vector<std::string>& Values() { return FValues; }
  // Typed runs: the values of the current record that are none.
  const std::vector<bool>& Absent() const { return FAbsent; }

 private:
  void PutNull(std::size_t index) override;
  TValueProblem PutText(std::size_t index, std::string_view utf8) override;
  void PutBare(std::size_t index, std::string_view text) override;
  void PutBytes(std::size_t index, std::string_view bytes) override;

  const TSqlDialect FDialect;
  const std::vector<bool> FBytesAsText;
  std::vector<std::string> FValues;
  std::vector<bool> FAbsent;
};

}  // namespace varkelo
