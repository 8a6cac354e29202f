// Line list of a statement text.
#include "sql/core/sql_lines.h"

#include "sql/core/sql_error.h"

namespace varkelo {

const std::string& TSqlLines::operator[](std::size_t index) const {
  if (index >= FLines.size())
    throw ESqlError("Line index out of bounds (" + std::to_string(index) + ")");
  return FLines[index];
}

const std::string& TSqlLines::Last() const {
  if (FLines.empty()) throw ESqlError("The statement text has no lines");
  return FLines.back();
}

void TSqlLines::SetLast(std::string line) {
  if (FLines.empty()) throw ESqlError("The statement text has no lines");
  FLines.back() = std::move(line);
}

std::string TSqlLines::Text() const {
  return StatementText(FLines);
}

std::string StatementText(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace varkelo
