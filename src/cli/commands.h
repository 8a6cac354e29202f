// The subcommands of varkelo-cli. Each registers itself on the application and
// runs through the callback it sets; a failure is an exception that main reports.
#pragma once

#include <CLI/CLI.hpp>

namespace varkelo::cli {

void AddProfilesCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddDumpCommand(CLI::App& app);
void AddScriptCommand(CLI::App& app);
void AddImportCommand(CLI::App& app);
void AddMigrateCommand(CLI::App& app);
// append, update and delete
void AddEditCommands(CLI::App& app);
void AddEvalCommand(CLI::App& app);

}  // namespace varkelo::cli
