// `varkelo-cli import FILE.dbf --table T ...`: the wizard's copy run without
// the window. Prints the run summary, runs the copy with the chosen profile
// and ends with "Import terminato."; a failure is reported by main with the
// server's message. With --indexes the production index's tags that map onto
// columns become server indexes once the rows are in. Passwords come only from
// the profile (or, when it has none, from the driver's own sources, such as
// its password file) and are never printed.
//
// A run that ends part-way prints its report on stderr (where it ended, what
// is stored) and how to go on with --resume. Ctrl-C or SIGTERM asks the run
// to stop before its next record; the report follows and the exit code is
// 130. A second signal ends the program at once.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/interrupt_handler.h"
#include "cli/progress_bar.h"
#include "sql/families/family_registry.h"
#include "transfer/import_session.h"
#include "transfer/run_summary.h"

namespace varkelo::cli {

namespace {

struct TImportArguments {
  std::string File;
  std::string Table;
  std::string Servers = DefaultServersPath();
  std::optional<std::string> Profile;
  bool Create = true;
  bool Empty = false;
  std::string Mode = "batch";
  bool Typed = false;
  bool Resume = false;
  bool Indexes = false;
};

constexpr std::string_view kResumeHint =
    "Per riprendere da qui: lo stesso comando con --resume (senza --empty).";

void PrintReport(const TRunReport& report) {
  std::cerr << "varkelo-cli: " << RunReportText(report) << '\n'
            << kResumeHint << '\n'
            << std::flush;
}

void CreateIndexes(TImportSession& session) {
  const TIndexCreation creation = session.CreateIndexes();
  for (const TSkippedTag& tag : creation.Plan.Skipped)
    std::cout << "tag " << tag.Tag << " skipped: " << tag.Expression << '\n';
  for (const std::string& warning : creation.Warnings)
    std::cerr << "varkelo-cli: warning: " << warning << '\n';
  for (const TServerIndex& index : creation.Plan.Indexes)
    std::cout << "index " << index.Name << " created\n";
}

void Import(const TImportArguments& arguments) {
  TImportSession session;
  session.Profiles().Open(arguments.Servers);
  session.ChooseProfile(arguments.Profile);
  session.OpenSource(arguments.File, saReadOnly);
  const TImportPreparation preparation =
      session.PrepareImport({.TableName = arguments.Table,
                             .CreateTable = arguments.Create,
                             .EmptyTable = arguments.Empty,
                             .Mode = CopyModeOfName(arguments.Mode).value_or(cmBatch),
                             .Typed = arguments.Typed,
                             .Resume = arguments.Resume});
  session.CheckRun();

  for (const auto& line : preparation.Summary) std::cout << line << '\n';
  std::cout << std::flush;

  const TInterruptHandler interrupt;
  TImportRunEvents events;
  events.ShouldStop = [] { return TInterruptHandler::Requested(); };
  {
    TProgressBar bar;
    events.OnProgress = [&bar](std::int64_t done, std::int64_t total) { bar.Show(done, total); };
    try {
      session.Run(events);
    } catch (const ERunInterrupted& interrupted) {
      bar.Finish();
      PrintReport(interrupted.Report());
      throw CLI::RuntimeError(1);
    }
    bar.Finish();
  }
  if (session.Outcome().State == rsStopped) {
    PrintReport(*session.Outcome().Report);
    throw CLI::RuntimeError(kInterruptedExitCode);
  }
  if (arguments.Indexes) CreateIndexes(session);
  std::cout << kImportFinished << '\n' << std::flush;
  session.Close();
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  const auto arguments = std::make_shared<TImportArguments>();
  CLI::App* command =
      app.add_subcommand("import", "Copies the records of a .dbf table into a server table");
  command->add_option("FILE", arguments->File, "The .dbf table")->required();
  command->add_option("--table", arguments->Table, "Destination table name, as typed")->required();
  command->add_option("--servers", arguments->Servers,
                      "The connection list (default: servers.csv beside the program)");
  command->add_option("--profile", arguments->Profile,
                      "Description of the profile to use (default: the first)");
  const std::string bulkLoading =
      FamilyNamesWhere([](const TServerFamily& family) { return family.BulkLoad() != nullptr; });
  command->add_flag("--create,!--no-create", arguments->Create,
                    "Create the destination table when it does not exist (default) or not");
  CLI::Option* empty = command->add_flag("--empty", arguments->Empty,
                                         "Delete every row of the table before copying");
  command->add_flag("--typed", arguments->Typed,
                    "Columns of each field's own type, values in ISO forms and absent values as "
                    "NULL, instead of the wizard's text columns");
  command
      ->add_flag("--resume", arguments->Resume,
                 "Go on after the rows an interrupted run stored: checks that the row with the "
                 "highest " +
                     std::string(kKeyColumn) +
                     " equals the source record at that position, then copies the records "
                     "after it")
      ->excludes(empty);
  command
      ->add_option("--mode", arguments->Mode,
                   "exact: one committed statement per record; batch (default): transactions "
                   "of 1000 records (one bulk load each on " +
                       bulkLoading +
                       ", pipelined INSERTs elsewhere); copy: one bulk load, all or nothing "
                       "(" +
                       bulkLoading + ")")
      ->check(CLI::IsMember({"exact", "batch", "copy"}));
  command->add_flag("--indexes", arguments->Indexes,
                    "After the rows are in, create a server index for each index tag whose key "
                    "maps onto columns (unique tags as unique indexes where the data allows it)");
  command->callback([arguments] { Import(*arguments); });
}

}  // namespace varkelo::cli
