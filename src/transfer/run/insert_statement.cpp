/*
 * Builds one record's INSERT text: the part up to "values ( " is built once per table, and each
 * call appends that record's quoted literals as CR LF separated lines, or gives the default-values
 * form when the table has no fields.
 */
#include "transfer/run/insert_statement.h"

namespace varkelo {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Adds each item as a line followed by a comma, then drops the last character
// of the last line.
void AddListLines(std::string& out, const std::vector<std::string>& items) {
  for (const auto& item : items) {
    out += kLineBreak;
    out += item;
    out += ',';
  }
  // Drops the comma after the last item.
  out.pop_back();
}

}  // namespace

TInsertStatement::TInsertStatement(std::string_view table,
                                   const std::vector<std::string>& fieldNames)
    : FFieldCount(fieldNames.size()) {
  FHead = "insert into ";
  FHead += table;
  FHead += " ( ";
  AddListLines(FHead, fieldNames);
  FHead += kLineBreak;
  FHead += ')';
  FHead += kLineBreak;
  FHead += "values ( ";
  FDefaultValues = "insert into " + std::string(table) + " default values";
}

void TInsertStatement::Build(const std::vector<std::string>& literals, std::string& out) const {
  // With no fields the head is not used; the default-values form stands alone.
  if (FFieldCount == 0) {
    out = FDefaultValues;
    return;
  }
  out = FHead;
  AddListLines(out, literals);
  out += kLineBreak;
  out += ')';
}

std::string TInsertStatement::Text(const std::vector<std::string>& literals) const {
  std::string out;
  Build(literals, out);
  return out;
}

}  // namespace varkelo
