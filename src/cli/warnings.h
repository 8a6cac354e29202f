// Warnings on the error output, in the user's language: "varkelo-cli:
// warning: <message>". The reader's own messages are the same in every
// language.
#pragma once

#include <string_view>

#include "cli/language.h"
#include "data/source_table.h"

namespace varkelo::cli {

void PrintWarning(const TLanguage& language, std::string_view message);
// What the table's open read past with a repair or a guess.
void PrintOpenWarnings(const TSourceTable& table, const TLanguage& language);

}  // namespace varkelo::cli
