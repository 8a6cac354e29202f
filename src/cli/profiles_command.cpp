// `varkelo-cli profiles list|add|set|delete`: the connection list from the
// command line, on the same table the wizard uses.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/profile_list.h"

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

void AddProfilesCommand(CLI::App& app) {
  CLI::App* profiles =
      app.add_subcommand("profiles", "Lists and edits the connection profiles of servers.csv");
  profiles->require_subcommand(1);
  // --servers may follow the action: `profiles list --servers FILE`.
  profiles->fallthrough();
  const auto servers = std::make_shared<std::string>(DefaultServersPath());
  profiles->add_option("--servers", *servers,
                       "The connection list (default: servers.csv beside the program)");

  CLI::App* list = profiles->add_subcommand(
      "list", "Prints the profiles as a JSON array; passwords show as \"***\"");
  list->callback([servers] {
    OnProfiles(*servers, [](TProfileStore& store) { std::cout << ProfilesJson(store); });
    std::cout << std::flush;
  });

  const auto addArguments = std::make_shared<std::vector<std::string>>();
  CLI::App* add = profiles->add_subcommand("add", "Adds a profile at the end of the list");
  add->add_option("KEY=VALUE", *addArguments, "Column values of the new profile")->required();
  add->callback([servers, addArguments] {
    const auto assignments = ParseAssignments(*addArguments);
    OnProfiles(*servers, [&](TProfileStore& store) { store.Add(assignments); });
  });

  const auto setNumber = std::make_shared<int>(0);
  const auto setArguments = std::make_shared<std::vector<std::string>>();
  CLI::App* set = profiles->add_subcommand("set", "Changes columns of profile N (from 1)");
  set->add_option("N", *setNumber, "Profile number, from 1")->required();
  set->add_option("KEY=VALUE", *setArguments, "Column values to change")->required();
  set->callback([servers, setNumber, setArguments] {
    const auto assignments = ParseAssignments(*setArguments);
    OnProfiles(*servers, [&](TProfileStore& store) { store.Set(*setNumber, assignments); });
  });

  const auto deleteNumber = std::make_shared<int>(0);
  CLI::App* remove = profiles->add_subcommand("delete", "Removes profile N (from 1)");
  remove->add_option("N", *deleteNumber, "Profile number, from 1")->required();
  remove->callback([servers, deleteNumber] {
    OnProfiles(*servers, [&](TProfileStore& store) { store.Delete(*deleteNumber); });
  });
}

}  // namespace varkelo::cli
