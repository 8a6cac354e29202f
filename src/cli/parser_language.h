// The argument parser's own words in the user's language: the help's
// headings, type names and help flag, the refusal of arguments it cannot
// take, and the checks of option values.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/language.h"

namespace varkelo::cli {

// Once every command is registered.
void UseLanguage(CLI::App& app, const TLanguage& language);

// A value that must be one of `names`.
CLI::Validator OneOf(const std::vector<std::string>& names, const TLanguage& language);
// A whole number above 0.
CLI::Validator Positive(const TLanguage& language);

}  // namespace varkelo::cli
