// `varkelo-cli profiles list|add|set|delete`: the connection list from the
// command line, on the same table the wizard uses.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/profile_list.h"
#include "cli/run_arguments.h"

namespace varkelo::cli {

namespace {

// Opens the list, does the change and writes it back; a refused change
// writes nothing.
template <typename Change>
void OnProfiles(const std::string& path, const Change& change) {
  TProfileStore profiles;
  profiles.Open(path);
  change(profiles);
  profiles.Close();
}

}  // namespace

void AddProfilesCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* profiles = app.add_subcommand("profiles", language.Text(ctProfilesDescription));
  profiles->require_subcommand(1);
  // --servers may follow the action: `profiles list --servers FILE`.
  profiles->fallthrough();
  const auto servers = std::make_shared<std::string>();
  AddServersOption(*profiles, *servers, language);

  CLI::App* list = profiles->add_subcommand("list", language.Text(ctListDescription));
  list->callback([servers] {
    OnProfiles(*servers, [](TProfileStore& store) { std::cout << ProfilesJson(store); });
    std::cout << std::flush;
  });

  const auto addArguments = std::make_shared<std::vector<std::string>>();
  CLI::App* add = profiles->add_subcommand("add", language.Text(ctAddDescription));
  add->add_option("KEY=VALUE", *addArguments, language.Text(ctNewValuesHelp))->required();
  add->callback([servers, addArguments, &language] {
    const auto assignments = ParseAssignments(*addArguments, language);
    OnProfiles(*servers, [&](TProfileStore& store) { store.Add(assignments); });
  });

  const auto setNumber = std::make_shared<int>(0);
  const auto setArguments = std::make_shared<std::vector<std::string>>();
  CLI::App* set = profiles->add_subcommand("set", language.Text(ctSetDescription));
  set->add_option("N", *setNumber, language.Text(ctProfileNumberHelp))->required();
  set->add_option("KEY=VALUE", *setArguments, language.Text(ctChangedValuesHelp))->required();
  set->callback([servers, setNumber, setArguments, &language] {
    const auto assignments = ParseAssignments(*setArguments, language);
    OnProfiles(*servers, [&](TProfileStore& store) { store.Set(*setNumber, assignments); });
  });

  const auto deleteNumber = std::make_shared<int>(0);
  CLI::App* remove = profiles->add_subcommand("delete", language.Text(ctRemoveDescription));
  remove->add_option("N", *deleteNumber, language.Text(ctProfileNumberHelp))->required();
  remove->callback([servers, deleteNumber] {
    OnProfiles(*servers, [&](TProfileStore& store) { store.Delete(*deleteNumber); });
  });
}

}  // namespace varkelo::cli
