// The statement the run sends for one record. Its lines, joined with CR LF:
//   "insert into " + T + " ( "
//   one line per field name, each followed by a comma except the last
//   ")"
//   "values ( "
//   one line per quoted value, each followed by a comma except the last
//   ")"
// A table of no fields gets "insert into T default values" (a column list
// and a value list with nothing in them are no statement).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

class TInsertStatement {
 public:
  TInsertStatement(std::string_view table, const std::vector<std::string>& fieldNames);

  // Replaces `out` by the statement for the given literals (already quoted),
  // one per field in field order.
  void Build(const std::vector<std::string>& literals, std::string& out) const;
  std::string Text(const std::vector<std::string>& literals) const;

 private:
  // The lines up to "values ( ", which are the same for every record.
  std::string FHead;
  // A table of no fields gets rows of its key alone.
  std::string FDefaultValues;
  std::size_t FFieldCount;
};

}  // namespace varkelo
