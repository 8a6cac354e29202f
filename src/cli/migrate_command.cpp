// `varkelo-cli migrate SOURCE... --servers F [--profile P]`: whole databases
// at once. SOURCE is a database container (.dbc), a folder or table files;
// every table found goes to its own server table, several at once, with the
// container's long names, keys, indexes, relations and defaults, and each is
// verified against its file (transfer/migration/). Prints the report as a
// table, and as JSON with --report; --dry-run prints the plan's statements
// and sends nothing.
//
// The exit code is 0 only when every table matched; a run stopped by Ctrl-C
// or SIGTERM (the tables in flight stop at their next record) ends with 130,
// and --resume goes on from there.
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/interrupt_handler.h"
#include "cli/migration_progress_view.h"
#include "cli/migration_report_text.h"
#include "sql/families/family_registry.h"
#include "transfer/import_session.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/migration_script.h"

namespace varkelo::cli {

namespace {

struct TMigrateArguments {
  std::vector<std::string> Sources;
  std::string Servers = DefaultServersPath();
  std::optional<std::string> Profile;
  std::size_t Jobs = std::max(1u, std::thread::hardware_concurrency());
  std::string Mode = "copy";
  bool Plain = false;
  bool Empty = false;
  bool Indexes = true;
  bool ForeignKeys = true;
  bool IncludeDeleted = false;
  std::optional<std::string> Report;
  bool DryRun = false;
  bool Resume = false;
  bool FailFast = false;
};

TMigrationOptions OptionsOf(const TMigrateArguments& arguments) {
  TMigrationOptions options;
  options.Sources = arguments.Sources;
  options.Jobs = arguments.Jobs;
  options.Mode = CopyModeOfName(arguments.Mode).value_or(cmCopy);
  options.Typed = !arguments.Plain;
  options.Empty = arguments.Empty;
  options.Indexes = arguments.Indexes;
  options.ForeignKeys = arguments.ForeignKeys;
  options.IncludeDeleted = arguments.IncludeDeleted;
  options.Resume = arguments.Resume;
  options.FailFast = arguments.FailFast;
  return options;
}

// The chosen profile's server.
TSqlSettings ServerOf(const TMigrateArguments& arguments) {
  TImportSession session;
  session.Profiles().Open(arguments.Servers);
  session.ChooseProfile(arguments.Profile);
  TSqlSettings server = session.Connection().Settings();
  session.Close();
  return server;
}

void WriteReport(const std::string& path, const TMigrationReport& report) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << MigrationReportJson(report);
  file.close();
  if (!file) throw Exception(path + ": il report non si può scrivere.");
}

void Migrate(const TMigrateArguments& arguments) {
  const TSqlSettings server = ServerOf(arguments);
  const TServerFamily* family = ServerFamilyOf(server.Protocol);
  if (family == nullptr) throw Exception(UnknownServerKindMessage(server.Protocol));
  const TMigrationOptions options = OptionsOf(arguments);
  const TFormatSettings settings = TFormatSettings::FromLocale();
  const TMigrationPlan plan = PlanMigration(options, *family, settings);
  if (arguments.DryRun) {
    for (const std::string& line : MigrationScript(plan, options, settings))
      std::cout << line << '\n';
    std::cout << std::flush;
    return;
  }

  const TInterruptHandler interrupt;
  TMigrationReport report;
  {
    TMigrationProgressView view;
    TMigrationEvents events;
    events.OnProgress = [&view](const TMigrationProgress& progress) { view.Show(progress); };
    events.ShouldStop = [] { return TInterruptHandler::Requested(); };
    report = RunMigration(plan, options, server, settings, events);
  }
  PrintMigrationReport(report, std::cout);
  if (arguments.Report) WriteReport(*arguments.Report, report);
  if (report.Stopped && TInterruptHandler::Requested())
    throw CLI::RuntimeError(kInterruptedExitCode);
  if (!report.AllMatched()) throw CLI::RuntimeError(1);
}

}  // namespace

void AddMigrateCommand(CLI::App& app) {
  const auto arguments = std::make_shared<TMigrateArguments>();
  CLI::App* command = app.add_subcommand(
      "migrate",
      "Moves whole databases: the tables of a .dbc container, of folders or given files, each "
      "into a server table of its own, several at once, verified against their files");
  command->add_option("SOURCE", arguments->Sources, "A .dbc container, a folder or a table file")
      ->required();
  command->add_option("--servers", arguments->Servers,
                      "The connection list (default: servers.csv beside the program)");
  command->add_option("--profile", arguments->Profile,
                      "Description of the profile to use (default: the first)");
  command
      ->add_option("--jobs", arguments->Jobs,
                   "Tables loaded at once, each over its own connection (default: the "
                   "number of cores)")
      ->check(CLI::PositiveNumber);
  command
      ->add_option("--mode", arguments->Mode,
                   "copy (default): one bulk load per table, each all or nothing; batch: "
                   "transactions of 1000 records; exact: one committed statement per record")
      ->check(CLI::IsMember({"exact", "batch", "copy"}));
  command->add_flag("--plain", arguments->Plain,
                    "The wizard's text columns instead of columns of each field's own type");
  CLI::Option* empty = command->add_flag("--empty", arguments->Empty,
                                         "Empty the destination tables that exist already first");
  command->add_flag("--indexes,!--no-indexes", arguments->Indexes,
                    "Server indexes for the index tags whose keys map onto columns (default)");
  command->add_flag("!--no-foreign-keys", arguments->ForeignKeys,
                    "Leave out the foreign keys from the container's relations");
  command->add_flag("--include-deleted", arguments->IncludeDeleted,
                    "Move the records flagged deleted too, with a boolean column deleted");
  command->add_option("--report", arguments->Report, "Write the report as JSON to this file");
  command->add_flag("--dry-run", arguments->DryRun,
                    "Print the plan and every statement it would send; send nothing");
  command
      ->add_flag("--resume", arguments->Resume,
                 "Go on with a migration that ended part-way: verified tables are skipped, a "
                 "partly loaded table goes on from its rows, nothing is created twice")
      ->excludes(empty);
  command->add_flag("--fail-fast", arguments->FailFast,
                    "Stop every table at the first table that fails");
  command->callback([arguments] { Migrate(*arguments); });
}

}  // namespace varkelo::cli
