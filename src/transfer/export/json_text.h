// JSON text for the command-line tool's output and the record export.
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

// Appends the bytes as a JSON string literal. Valid UTF-8 is kept as it is;
// a byte that is not part of valid UTF-8 is written as the character with that
// code (the Latin-1 reading), so the output is always valid JSON.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace varkelo
