// Case-insensitive comparison of names (field names, definition names) the way
// the Windows ANSI code page folds letters: ASCII plus the Latin letters of 1252.
#pragma once

#include <string_view>

namespace varkelo {

char AnsiUpperChar(char c);
bool SameText(std::string_view a, std::string_view b);
// Field names: only a..z and A..Z are equal in both cases, so a name in
// another code page (or UTF-8) never matches a different one.
bool SameFieldName(std::string_view a, std::string_view b);

}  // namespace varkelo
