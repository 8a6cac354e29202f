// `varkelo-cli import FILE.dbf --table T ...`: the wizard's copy run without
// the window. Prints the run summary, runs the copy with the chosen profile
// and ends with "Import finished.", all in the user's language; a failure is
// reported by main with the server's message. With --indexes the production
// index's tags that map onto columns become server indexes once the rows are
// in. With --order TAG the records go in that tag's key order (not
// together with --resume, which goes on in the file's order). Passwords come only from the profile
// (or, when it has none, from the driver's own sources, such as its password file) and are never
// printed.
//
// A run that ends part-way prints its report on stderr (where it ended, what
// is stored) and how to go on with --resume. Ctrl-C or SIGTERM asks the run
// to stop before its next record; the report follows and the exit code is
// 130. A second signal ends the program at once.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/interrupt_handler.h"
#include "cli/progress_bar.h"
#include "cli/run_arguments.h"
#include "cli/warnings.h"
#include "transfer/import_session.h"

namespace varkelo::cli {

namespace {

struct TImportArguments {
  std::string File;
  TServerChoice Server;
  TRunOptions Options = ImportDefaults();
  // The records go in the key order of this tag.
  std::string Order;
};

void PrintReport(const TRunReport& report, const TLanguage& language) {
  std::cerr << "varkelo-cli: " << language.Text(RunReportText(report)) << '\n'
            << language.Text(ctResumeHint) << '\n'
            << std::flush;
}

void CreateIndexes(TImportSession& session, const TLanguage& language) {
  const TIndexCreation creation = session.CreateIndexes();
  for (const TSkippedTag& tag : creation.Plan.Skipped)
    std::cout << language.Text({miTagSkipped, {tag.Tag, tag.Expression}}) << '\n';
  for (const TMessage& warning : creation.Warnings)
    std::cerr << "varkelo-cli: " << language.Text(ctWarning, {language.Text(warning)}) << '\n';
  for (const TServerIndex& index : creation.Plan.Indexes)
    std::cout << language.Text(ctIndexCreated, {index.Name}) << '\n';
}

void Import(const TImportArguments& arguments, const TLanguage& language) {
  if (!arguments.Order.empty() && arguments.Options.Resume)
    throw Exception(language.Text(ctOrderWithResume));
  TImportSession session;
  session.Profiles().Open(arguments.Server.Servers);
  session.ChooseProfile(arguments.Server.Profile);
  session.Source().SetMissingMemo(arguments.Options.MissingMemo);
  session.OpenSource(arguments.File, saReadOnly);
  PrintOpenWarnings(session.Source(), language);
  session.Source().SetOrder(arguments.Order);
  const TImportPreparation preparation = session.PrepareImport(arguments.Options);
  session.CheckRun();

  for (const TMessage& line : preparation.Summary) std::cout << language.Text(line) << '\n';
  std::cout << std::flush;

  const TInterruptHandler interrupt;
  TImportRunEvents events;
  events.ShouldStop = [] { return TInterruptHandler::Requested(); };
  {
    TProgressBar bar(language.Messages());
    events.OnProgress = [&bar](std::int64_t done, std::int64_t total) { bar.Show(done, total); };
    try {
      session.Run(events);
    } catch (const ERunInterrupted& interrupted) {
      bar.Finish();
      PrintReport(interrupted.Report(), language);
      throw CLI::RuntimeError(1);
    }
    bar.Finish();
  }
  const TRunOutcome& outcome = session.Outcome();
  for (const TMessage& notice : outcome.Result.Notices)
    PrintWarning(language, language.Text(notice));
  for (const std::string& warning : session.Source().ValueWarnings())
    PrintWarning(language, warning);
  if (outcome.State == rsStopped) {
    PrintReport(*outcome.Report, language);
    throw CLI::RuntimeError(kInterruptedExitCode);
  }
  if (arguments.Options.Indexes) CreateIndexes(session, language);
  std::cout << language.Text(miImportFinished) << '\n' << std::flush;
  session.Close();
}

}  // namespace

void AddImportCommand(CLI::App& app, const TLanguage& language) {
  const auto arguments = std::make_shared<TImportArguments>();
  TRunOptions& options = arguments->Options;
  CLI::App* command = app.add_subcommand("import", language.Text(ctImportDescription));
  command->add_option("FILE", arguments->File, language.Text(ctTableFileHelp))->required();
  command->add_option("--table", options.TableName, language.Text(ctTableNameHelp))->required();
  AddServerOptions(*command, arguments->Server, language);
  command->add_flag("--create,!--no-create", options.CreateTable,
                    language.Text(ctCreateHelp, {OnOff(options.CreateTable, language)}));
  AddRunOptions(*command, options, language);
  command->add_option("--order", arguments->Order, language.Text(ctOrderHelp));
  command->callback([arguments, &language] { Import(*arguments, language); });
}

}  // namespace varkelo::cli
