// varkelo-cli: the copy engine and the table readers without the window.
#include <clocale>
#include <exception>
#include <iostream>

#include "cli/commands.h"
#include "cli/language.h"
#include "cli/parser_language.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const varkelo::cli::TLanguage language = varkelo::cli::UserLanguage();
  CLI::App app{language.Text(varkelo::cli::ctAppDescription)};
  app.require_subcommand(1);
  varkelo::cli::AddProfilesCommand(app, language);
  varkelo::cli::AddInfoCommand(app, language);
  varkelo::cli::AddDumpCommand(app, language);
  varkelo::cli::AddScriptCommand(app, language);
  varkelo::cli::AddImportCommand(app, language);
  varkelo::cli::AddMigrateCommand(app, language);
  varkelo::cli::AddEditCommands(app, language);
  varkelo::cli::AddEvalCommand(app, language);
  varkelo::cli::AddIndexCommand(app, language);
  varkelo::cli::UseLanguage(app, language);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cerr << "varkelo-cli: " << language.ErrorText(e) << '\n';
    return 1;
  }
  return 0;
}
