#include "cli/run_arguments.h"

#include "cli/parser_language.h"
#include "sql/families/family_registry.h"
#include "transfer/profile_store.h"

namespace varkelo::cli {

namespace {

std::string DefaultMark(bool isDefault, const TLanguage& language) {
  return isDefault ? language.Text(ctIsDefault) : std::string();
}

}  // namespace

std::string OnOff(bool on, const TLanguage& language) {
  return language.Text(on ? ctDefaultOn : ctDefaultOff);
}

void AddServersOption(CLI::App& command, std::string& servers, const TLanguage& language) {
  servers = DefaultServersPath();
  command.add_option("--servers", servers, language.Text(ctServersHelp));
}

void AddServerOptions(CLI::App& command, TServerChoice& choice, const TLanguage& language) {
  AddServersOption(command, choice.Servers, language);
  command.add_option("--profile", choice.Profile, language.Text(ctProfileHelp));
}

void AddColumnOptions(CLI::App& command, TColumnTyping& columns, const TLanguage& language) {
  CLI::Option* typed = command.add_flag_callback(
      "--typed", [&columns] { columns = ctTyped; },
      language.Text(ctTypedHelp, {DefaultMark(columns == ctTyped, language)}));
  command
      .add_flag_callback(
          "--plain", [&columns] { columns = ctPlain; },
          language.Text(ctPlainHelp, {DefaultMark(columns == ctPlain, language)}))
      ->excludes(typed);
}

void AddMissingMemoOption(CLI::App& command, TMissingMemo& missing, const TLanguage& language) {
  command
      .add_option_function<std::string>(
          "--missing-memo",
          [&missing](const std::string& name) { missing = name == "null" ? mmNull : mmError; },
          language.Text(ctMissingMemoHelp))
      ->check(OneOf({"error", "null"}, language));
}

void AddRunOptions(CLI::App& command, TRunOptions& options, const TLanguage& language) {
  command
      .add_option_function<std::string>(
          "--mode", [&options](const std::string& name) { options.Mode = *CopyModeOfName(name); },
          language.Text(ctModeHelp, {std::string(CopyModeName(options.Mode)),
                                     FamilyNamesWhere([](const TServerFamily& family) {
                                       return family.BulkLoad() != nullptr;
                                     })}))
      ->check(OneOf({"exact", "batch", "copy"}, language));
  AddColumnOptions(command, options.Columns, language);
  CLI::Option* empty = command.add_flag("--empty", options.Empty, language.Text(ctEmptyHelp));
  command
      .add_flag("--resume", options.Resume, language.Text(ctResumeHelp, {std::string(kKeyColumn)}))
      ->excludes(empty);
  command.add_flag("--indexes,!--no-indexes", options.Indexes,
                   language.Text(ctIndexesHelp, {OnOff(options.Indexes, language)}));
  AddMissingMemoOption(command, options.MissingMemo, language);
}

}  // namespace varkelo::cli
