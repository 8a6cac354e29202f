// The text of a delimited table file: one byte is one character, lines end at
// CR, LF or CR LF, and the file is written back with CR LF after every line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

// A blank is a character with code 1 to 32: the space and the control characters.
constexpr bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// Removes characters with code 0 to 32 from both ends.
std::string_view TrimText(std::string_view text);

// Cuts a whole file into lines. CR LF is one break, LF CR two; a break at the
// very end adds no empty line, and an empty file has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// The file image of a list of lines: CR LF after each, nothing for no lines.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace varkelo
