// Upper-casing the ASCII letters of text in a code page, and nothing else:
// the text is split into the code page's characters first, so that the
// trail byte of a double-byte character that looks like a letter stays.
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

std::string UpperCaseAsciiLetters(int codePage, std::string_view text);

}  // namespace varkelo
