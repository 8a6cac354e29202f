// The subcommands of varkelo-cli. Each registers itself on the application,
// its help in the user's language, and runs through the callback it sets; a
// failure is an exception that main reports.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/language.h"

namespace varkelo::cli {

void AddProfilesCommand(CLI::App& app, const TLanguage& language);
void AddInfoCommand(CLI::App& app, const TLanguage& language);
void AddDumpCommand(CLI::App& app, const TLanguage& language);
void AddScriptCommand(CLI::App& app, const TLanguage& language);
void AddImportCommand(CLI::App& app, const TLanguage& language);
void AddMigrateCommand(CLI::App& app, const TLanguage& language);
// append, update and delete
void AddEditCommands(CLI::App& app, const TLanguage& language);
void AddEvalCommand(CLI::App& app, const TLanguage& language);
// index create, drop, check, rebuild
void AddIndexCommand(CLI::App& app, const TLanguage& language);

}  // namespace varkelo::cli
