#include "cli/warnings.h"

#include <iostream>
#include <string>

namespace varkelo::cli {

void PrintWarning(const TLanguage& language, std::string_view message) {
  std::cerr << "varkelo-cli: " << language.Text(ctWarning, {std::string(message)}) << '\n';
}

void PrintOpenWarnings(const TSourceTable& table, const TLanguage& language) {
  for (const std::string& warning : table.OpenWarnings()) PrintWarning(language, warning);
}

}  // namespace varkelo::cli
