// `varkelo-cli script FILE.dbf --table T --dbtype KIND [--typed]`: prints the
// destination script the import would run for the table, one line per line;
// with --indexes also the indexes `import --indexes` would create, and the
// tags it would skip.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/run_arguments.h"
#include "sql/families/family_registry.h"
#include "transfer/import_session.h"
#include "transfer/messages/unknown_server_kind.h"

namespace varkelo::cli {

namespace {

struct TScriptArguments {
  std::string File;
  std::string Table;
  std::string ServerKind;
  TColumnTyping Columns = ImportDefaults().Columns;
  bool Indexes = false;
};

// "Server kind: a, b or c", the kinds of the family table.
std::string ServerKindHelp(const TLanguage& language) {
  const std::vector<std::string_view> names = ServerKindNames();
  std::string kinds;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) kinds += i + 1 < names.size() ? ", " : language.Text(ctOr);
    kinds += names[i];
  }
  return language.Text(ctServerKindHelp, {kinds});
}

void PrintScript(const TScriptArguments& arguments, const TLanguage& language) {
  TImportSession session;
  session.OpenSource(arguments.File, saReadOnly);
  session.Connection().SetProtocol(arguments.ServerKind);
  const auto script = session.DestinationScript(arguments.Table, arguments.Columns);
  if (!script) throw ETransferError(UnknownServerKind(arguments.ServerKind));
  for (const auto& line : *script) std::cout << line << '\n';
  if (arguments.Indexes) {
    const TServerIndexPlan plan = session.IndexPlan(arguments.Table, arguments.Columns);
    for (const TServerIndex& index : plan.Indexes)
      std::cout << (index.UniqueStatement.empty() ? index.Statement : index.UniqueStatement)
                << '\n';
    for (const TSkippedTag& tag : plan.Skipped)
      std::cout << "-- " << language.Text({miTagSkipped, {tag.Tag, tag.Expression}}) << '\n';
  }
  std::cout << std::flush;
}

}  // namespace

void AddScriptCommand(CLI::App& app, const TLanguage& language) {
  const auto arguments = std::make_shared<TScriptArguments>();
  CLI::App* script = app.add_subcommand("script", language.Text(ctScriptDescription));
  script->add_option("FILE", arguments->File, language.Text(ctTableFileHelp))->required();
  script->add_option("--table", arguments->Table, language.Text(ctTableNameHelp))->required();
  script->add_option("--dbtype", arguments->ServerKind, ServerKindHelp(language))->required();
  AddColumnOptions(*script, arguments->Columns, language);
  script->add_flag("--indexes", arguments->Indexes, language.Text(ctScriptIndexesHelp));
  script->callback([arguments, &language] { PrintScript(*arguments, language); });
}

}  // namespace varkelo::cli
