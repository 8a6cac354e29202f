// `varkelo-cli index create|drop|check|rebuild`: making and mending a dBase
// table's indexes. `create TABLE TAG --key EXPR [--for EXPR] [--unique |
// --distinct] [--descending]` adds a tag to the production index (.mdx, made
// when missing); with `--ndx FILE` it writes a single-index file instead.
// `drop TABLE TAG` removes a tag. `check TABLE [--ndx FILE]...` walks every
// tag against the keys computed from the records: exit 0 when all are right,
// 2 naming the first tag and record that differ (a stale or damaged index).
// `rebuild TABLE [--ndx FILE]...` writes every tag anew from the records.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/file_errors.h"
#include "dbf/file/index_making.h"

namespace varkelo::cli {

namespace {

// `index check` finds a tag that differs from the records.
constexpr int kIndexDiffersExitCode = 2;

struct TIndexOptions {
  std::string File;
  std::string Tag;
  std::string Key;
  std::string For;
  std::vector<std::string> Ndx;
  bool Unique = false;
  bool Distinct = false;
  bool Descending = false;
};

TTagDefinition DefinitionOf(const TIndexOptions& options) {
  return {options.Tag,    options.Key,      options.For,
          options.Unique, options.Distinct, options.Descending};
}

// Each subcommand gives its exit code.
int Create(const TIndexOptions& options, const TLanguage& language) {
  if (options.Ndx.empty()) {
    if (options.Tag.empty()) throw Exception(language.Text(ctTagRequired));
    CreateTag(options.File, DefinitionOf(options));
    std::cout << language.Text(ctTagCreated, {options.Tag}) << '\n';
    return 0;
  }
  TTagDefinition definition = DefinitionOf(options);
  definition.Name = std::filesystem::path(options.Ndx.front()).stem().string();
  CreateSingleIndex(options.File, options.Ndx.front(), definition);
  std::cout << language.Text(ctTagCreated, {options.Ndx.front()}) << '\n';
  return 0;
}

int Drop(const TIndexOptions& options, const TLanguage& language) {
  DropTag(options.File, options.Tag);
  std::cout << language.Text(ctTagDropped, {options.Tag}) << '\n';
  return 0;
}

int Check(const TIndexOptions& options, const TLanguage& language) {
  const TIndexCheckResult result = CheckTableIndexes(options.File, options.Ndx);
  if (result.Right) {
    std::cout << language.Text(ctIndexesRight, {options.File}) << '\n';
    return 0;
  }
  if (result.RecNo > 0)
    std::cout << language.Text(ctTagDiffers, {result.Tag, std::to_string(result.RecNo)}) << '\n';
  else
    std::cout << language.Text(ctTagDamaged, {result.Tag, result.Problem}) << '\n';
  return kIndexDiffersExitCode;
}

int Rebuild(const TIndexOptions& options, const TLanguage& language) {
  RebuildTableIndexes(options.File, options.Ndx);
  std::cout << language.Text(ctIndexesRebuilt, {options.File}) << '\n';
  return 0;
}

CLI::App* AddIndexSubcommand(CLI::App& index, const std::string& name, TCliText description,
                             int (*run)(const TIndexOptions&, const TLanguage&),
                             const std::shared_ptr<TIndexOptions>& options,
                             const TLanguage& language) {
  CLI::App* command = index.add_subcommand(name, language.Text(description));
  command->add_option("FILE", options->File, language.Text(ctTableFileHelp))->required();
  command->callback([options, run, &language] {
    int exitCode = 0;
    WithFileNamedInErrors(options->File, [&] { exitCode = run(*options, language); });
    // Outside: the file's errors are named, not this ending.
    if (exitCode != 0) throw CLI::RuntimeError(exitCode);
  });
  return command;
}

}  // namespace

void AddIndexCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* index = app.add_subcommand("index", language.Text(ctIndexDescription));
  index->require_subcommand(1);
  const auto options = std::make_shared<TIndexOptions>();
  CLI::App* create =
      AddIndexSubcommand(*index, "create", ctIndexCreateDescription, Create, options, language);
  create->add_option("TAG", options->Tag, language.Text(ctTagHelp));
  create->add_option("--key", options->Key, language.Text(ctKeyHelp))->required();
  create->add_option("--for", options->For, language.Text(ctForHelp));
  CLI::Option* unique = create->add_flag("--unique", options->Unique, language.Text(ctUniqueHelp));
  create->add_flag("--distinct", options->Distinct, language.Text(ctDistinctHelp))
      ->excludes(unique);
  create->add_flag("--descending", options->Descending, language.Text(ctDescendingHelp));
  create->add_option("--ndx", options->Ndx, language.Text(ctNdxHelp))->expected(1);
  CLI::App* drop =
      AddIndexSubcommand(*index, "drop", ctIndexDropDescription, Drop, options, language);
  drop->add_option("TAG", options->Tag, language.Text(ctTagHelp))->required();
  AddIndexSubcommand(*index, "check", ctIndexCheckDescription, Check, options, language)
      ->add_option("--ndx", options->Ndx, language.Text(ctNdxHelp));
  AddIndexSubcommand(*index, "rebuild", ctIndexRebuildDescription, Rebuild, options, language)
      ->add_option("--ndx", options->Ndx, language.Text(ctNdxHelp));
}

}  // namespace varkelo::cli
