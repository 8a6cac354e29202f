// The current record's values as the SQL literals of the exact and batch
// modes' INSERTs, each what the run sends (value_rule.h): every value quoted
// as text in the server family's way, no value as NULL, bytes as the
// family's binary literal or, for a column that keeps them as text, as their
// hex text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sql/families/server_family.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

class TLiteralRow {
 public:
  // `bytesAsText`: for each field, whether its column keeps bytes as text;
  // `columns`: the row's length, which may exceed the fields.
  TLiteralRow(const TDataSet& source, TTableText& tableText, const TServerFamily& family,
              std::vector<bool> bytesAsText, std::size_t columns);

  // The literal syntax of a row's values.
  TValueProblem Put(std::size_t index, TValueText value);

  std::vector<std::string>& Values() { return FValues; }
  // Typed runs: the values of the current record that are none.
  const std::vector<bool>& Absent() const { return FAbsent; }

 private:
  TRunValueRule FRule;
  const TServerFamily& FFamily;
  const std::vector<bool> FBytesAsText;
  std::vector<std::string> FValues;
  std::vector<bool> FAbsent;
};

}  // namespace varkelo
