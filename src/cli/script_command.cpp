// `varkelo-cli script FILE.dbf --table T --dbtype KIND [--typed]`: prints the
// destination script the import would run for the table, one line per line;
// with --indexes also the indexes `import --indexes` would create, and the
// tags it would skip.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "sql/families/family_registry.h"
#include "transfer/import_session.h"

namespace varkelo::cli {

namespace {

struct TScriptArguments {
  std::string File;
  std::string Table;
  std::string ServerKind;
  bool Typed = false;
  bool Indexes = false;
};

// "Server kind: a, b or c", the kinds of the family table.
std::string ServerKindHelp() {
  const std::vector<std::string_view> names = ServerKindNames();
  std::string help = "Server kind: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) help += i + 1 < names.size() ? ", " : " or ";
    help += names[i];
  }
  return help;
}

void PrintScript(const TScriptArguments& arguments) {
  TImportSession session;
  session.OpenSource(arguments.File, saReadOnly);
  session.Connection().SetProtocol(arguments.ServerKind);
  const auto script = session.DestinationScript(arguments.Table, arguments.Typed);
  if (!script) throw Exception(UnknownServerKindMessage(arguments.ServerKind));
  for (const auto& line : *script) std::cout << line << '\n';
  if (arguments.Indexes) {
    const TServerIndexPlan plan = session.IndexPlan(arguments.Table, arguments.Typed);
    for (const TServerIndex& index : plan.Indexes)
      std::cout << (index.UniqueStatement.empty() ? index.Statement : index.UniqueStatement)
                << '\n';
    for (const TSkippedTag& tag : plan.Skipped)
      std::cout << "-- tag " << tag.Tag << " skipped: " << tag.Expression << '\n';
  }
  std::cout << std::flush;
}

}  // namespace

void AddScriptCommand(CLI::App& app) {
  const auto arguments = std::make_shared<TScriptArguments>();
  CLI::App* script =
      app.add_subcommand("script", "Prints the script that creates the destination table");
  script->add_option("FILE", arguments->File, "The .dbf table")->required();
  script->add_option("--table", arguments->Table, "Destination table name, as typed")->required();
  script->add_option("--dbtype", arguments->ServerKind, ServerKindHelp())->required();
  script->add_flag("--typed", arguments->Typed,
                   "Columns of each field's own type (numbers, dates, booleans, bytes) instead "
                   "of the wizard's text columns");
  script->add_flag("--indexes", arguments->Indexes,
                   "Also print the indexes import --indexes creates for the index tags");
  script->callback([arguments] { PrintScript(*arguments); });
}

}  // namespace varkelo::cli
