// Case-insensitive comparison of names (field names, definition names) the way
// the Windows ANSI code page folds letters: ASCII plus the Latin letters of 1252.
#pragma once

#include <string_view>

namespace varkelo {

char AnsiUpperChar(char c);
bool SameText(std::string_view a, std::string_view b);

}  // namespace varkelo
