// A statement text kept as a list of lines, the way the copy run builds it:
// add lines, rework the last one, and send them joined with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varkelo {

class TSqlLines {
 public:
  void Clear() { FLines.clear(); }
  void Add(std::string line) { FLines.push_back(std::move(line)); }
  std::size_t Count() const { return FLines.size(); }
  // An index past the end, or Last/SetLast on no lines, raises ESqlError.
  const std::string& operator[](std::size_t index) const;
  const std::string& Last() const;
  void SetLast(std::string line);
  // The lines joined with CR LF, with no line break after the last one.
  std::string Text() const;

 private:
  std::vector<std::string> FLines;
};

// Lines joined with CR LF, with no line break after the last one.
std::string StatementText(const std::vector<std::string>& lines);

}  // namespace varkelo
