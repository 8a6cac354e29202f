// One field of RFC 4180 CSV: quoted when it holds a comma, a double quote, a
// carriage return or a line feed, or when it is empty and must not read as
// "no value"; quotes inside are doubled.
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

// `quoteEmpty`: an empty text is written as "" so that it differs from a
// missing value, which is written as nothing.
void AppendCsvField(std::string& out, std::string_view text, bool quoteEmpty);

}  // namespace varkelo
