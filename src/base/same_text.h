// Case-insensitive comparison of names (index tags, index files, expression
// words) the way the Windows ANSI code page folds letters: ASCII plus the
// Latin letters of 1252. Field names fold by ASCII alone (ascii_case.h).
#pragma once

#include <string_view>

namespace varkelo {

char AnsiUpperChar(char c);
bool SameText(std::string_view a, std::string_view b);

}  // namespace varkelo
