// Code pages named in text, as GIS tools write them into the `.cpg` file
// beside a table: "UTF-8", "CP1251", "1252", "ANSI 1251", "Windows-1250",
// "88591" or "ISO-8859-1".
#pragma once

#include <optional>
#include <string_view>

namespace varkelo {

// The code page the text names (blanks and line ends around it, letter case
// ignored); none for a name we do not know.
std::optional<int> CodePageFromName(std::string_view name);

}  // namespace varkelo
