// `varkelo-cli script FILE.dbf --table T --dbtype KIND`: prints the destination
// script the import would run for the table, one line per line.
#include <iostream>
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/source_table.h"
#include "transfer/destination_script.h"
#include "transfer/field_name_check.h"
#include "transfer/source_fields.h"

namespace varkelo::cli {

namespace {

struct TScriptArguments {
  std::string File;
  std::string Table;
  std::string ServerKind;
};

void PrintScript(const TScriptArguments& arguments) {
  TDbfTable source;
  OpenSourceTable(source, arguments.File);
  const auto fields = SourceFields(source);
  CheckFieldNames(fields);
  const auto script = BuildDestinationScript(arguments.ServerKind, arguments.Table, fields,
                                             source.FormatSettings());
  if (!script)
    throw Exception("Tipo di server sconosciuto: \"" + arguments.ServerKind +
                    "\" (ammessi: mssql, postgresql, postgresql-7, postgresql-8).");
  for (const auto& line : *script) std::cout << line << '\n';
  std::cout << std::flush;
}

}  // namespace

void AddScriptCommand(CLI::App& app) {
  const auto arguments = std::make_shared<TScriptArguments>();
  CLI::App* script =
      app.add_subcommand("script", "Prints the script that creates the destination table");
  script->add_option("FILE", arguments->File, "The .dbf table")->required();
  script->add_option("--table", arguments->Table, "Destination table name, as typed")->required();
  script
      ->add_option("--dbtype", arguments->ServerKind,
                   "Server kind: mssql, postgresql, postgresql-7 or postgresql-8")
      ->required();
  script->callback([arguments] { PrintScript(*arguments); });
}

}  // namespace varkelo::cli
