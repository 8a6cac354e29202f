// varkelo-cli: the copy engine and the table readers without the window.
#include <clocale>
#include <exception>
#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  CLI::App app{"Varkelo: copies dBase-family tables into a SQL server"};
  app.require_subcommand(1);
  varkelo::cli::AddProfilesCommand(app);
  varkelo::cli::AddInfoCommand(app);
  varkelo::cli::AddDumpCommand(app);
  varkelo::cli::AddScriptCommand(app);
  varkelo::cli::AddImportCommand(app);
  varkelo::cli::AddMigrateCommand(app);
  varkelo::cli::AddEditCommands(app);
  varkelo::cli::AddEvalCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cerr << "varkelo-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
