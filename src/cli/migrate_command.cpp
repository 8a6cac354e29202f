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
//
// --verify compares the server with the files of an earlier migration and
// writes nothing: 0 when every table matches, 2 when some differ, 1 on
// errors. --sync brings the server's tables in line with the files in one
// transaction, and exits as --verify does (2: some table was left as it
// is). Options either is given must agree with those the migration recorded.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/interrupt_handler.h"
#include "cli/migration_progress_view.h"
#include "cli/migration_report_text.h"
#include "cli/parser_language.h"
#include "cli/run_arguments.h"
#include "sql/families/family_registry.h"
#include "transfer/import_session.h"
#include "transfer/messages/unknown_server_kind.h"
#include "transfer/migration/migration.h"
#include "transfer/migration/migration_script.h"
#include "transfer/migration/migration_sync.h"
#include "transfer/migration/migration_verify.h"

namespace varkelo::cli {

namespace {

struct TMigrateArguments {
  TServerChoice Server;
  TRunOptions Options = MigrateDefaults();
  std::optional<std::string> Report;
  bool DryRun = false;
  bool Verify = false;
  bool Sync = false;
  bool ReloadChanged = false;
  // The options the user gave of those a migration records.
  TGivenOptions Given;
};

constexpr int kDiffersExitCode = 2;

// 0 when every table matched, 2 when some differ and none failed, else 1.
int VerificationExitCode(const TMigrationReport& report) {
  if (report.AllMatched()) return 0;
  const bool failed =
      std::any_of(report.Tables.begin(), report.Tables.end(), [](const TTableReport& table) {
        return table.Outcome == toFailed || table.Outcome == toRefused;
      });
  return failed ? 1 : kDiffersExitCode;
}

// The chosen profile's server.
TSqlSettings ServerOf(const TMigrateArguments& arguments) {
  TImportSession session;
  session.Profiles().Open(arguments.Server.Servers);
  session.ChooseProfile(arguments.Server.Profile);
  TSqlSettings server = session.Connection().Settings();
  session.Close();
  return server;
}

void WriteReport(const std::string& path, const TMigrationReport& report,
                 const TLanguage& language) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << MigrationReportJson(report, language.Messages());
  file.close();
  if (!file) throw Exception(language.Text(ctReportNotWritten, {path}));
}

void Migrate(const TMigrateArguments& arguments, const TLanguage& language) {
  const TSqlSettings server = ServerOf(arguments);
  const TServerFamily* family = ServerFamilyOf(server.Protocol);
  if (family == nullptr) throw ETransferError(UnknownServerKind(server.Protocol));
  const TRunOptions& options = arguments.Options;
  const TFormatSettings settings = TFormatSettings::FromLocale();
  const TMigrationPlan plan = PlanMigration(options, *family, settings);
  if (arguments.DryRun) {
    for (const std::string& line : MigrationScript(plan, options, settings, language.Messages()))
      std::cout << line << '\n';
    std::cout << std::flush;
    return;
  }

  const TInterruptHandler interrupt;
  TMigrationReport report;
  {
    TMigrationProgressView view(language);
    TMigrationEvents events;
    events.OnProgress = [&view](const TMigrationProgress& progress) { view.Show(progress); };
    events.ShouldStop = [] { return TInterruptHandler::Requested(); };
    if (arguments.Verify)
      report = VerifyMigration(plan, options, arguments.Given, server, settings, events);
    else if (arguments.Sync)
      report = SyncMigration(plan, options, arguments.Given, arguments.ReloadChanged, server,
                             settings, events);
    else
      report = RunMigration(plan, options, server, settings, events);
  }
  PrintMigrationReport(report, language, std::cout,
                       arguments.Verify ? rkVerification
                       : arguments.Sync ? rkSync
                                        : rkMigration);
  if (arguments.Report) WriteReport(*arguments.Report, report, language);
  if (report.Stopped && TInterruptHandler::Requested())
    throw CLI::RuntimeError(kInterruptedExitCode);
  if (arguments.Verify || arguments.Sync) {
    if (const int code = VerificationExitCode(report); code != 0) throw CLI::RuntimeError(code);
    return;
  }
  if (!report.AllMatched()) throw CLI::RuntimeError(1);
}

}  // namespace

void AddMigrateCommand(CLI::App& app, const TLanguage& language) {
  const auto arguments = std::make_shared<TMigrateArguments>();
  TRunOptions& options = arguments->Options;
  CLI::App* command = app.add_subcommand("migrate", language.Text(ctMigrateDescription));
  command->add_option("SOURCE", options.Sources, language.Text(ctSourceHelp))->required();
  AddServerOptions(*command, arguments->Server, language);
  command->add_option("--jobs", options.Jobs, language.Text(ctJobsHelp))->check(Positive(language));
  AddRunOptions(*command, options, language);
  command->add_flag("!--no-foreign-keys", options.ForeignKeys, language.Text(ctNoForeignKeysHelp));
  command->add_flag("--include-deleted", options.IncludeDeleted,
                    language.Text(ctIncludeDeletedHelp));
  command->add_option("--report", arguments->Report, language.Text(ctReportHelp));
  command->add_flag("--dry-run", arguments->DryRun, language.Text(ctDryRunHelp));
  command->add_flag("--fail-fast", options.FailFast, language.Text(ctFailFastHelp));
  CLI::Option* verify =
      command->add_flag("--verify", arguments->Verify, language.Text(ctVerifyHelp));
  CLI::Option* sync = command->add_flag("--sync", arguments->Sync, language.Text(ctSyncHelp));
  command
      ->add_flag("--reload-changed", arguments->ReloadChanged, language.Text(ctReloadChangedHelp))
      ->needs(sync);
  for (const char* excluded : {"--dry-run", "--resume", "--empty"}) {
    verify->excludes(command->get_option(excluded));
    sync->excludes(command->get_option(excluded));
  }
  verify->excludes(sync);
  command->callback([arguments, command, &language] {
    arguments->Given = {.Columns = command->count("--typed") + command->count("--plain") > 0,
                        .IncludeDeleted = command->count("--include-deleted") > 0,
                        .Mode = command->count("--mode") > 0};
    Migrate(*arguments, language);
  });
}

}  // namespace varkelo::cli
