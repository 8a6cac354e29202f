// The connection list as varkelo-cli shows and edits it: KEY=VALUE arguments
// and the JSON listing. The list itself is the session's connection-list
// store, the one the wizard uses.
#pragma once

#include <string>
#include <vector>

#include "cli/language.h"
#include "transfer/profile_store.h"

namespace varkelo::cli {

// One KEY=VALUE argument each; raises an error naming the argument when it
// has no "=" or no column name.
std::vector<TProfileAssignment> ParseAssignments(const std::vector<std::string>& arguments,
                                                 const TLanguage& language);

// A JSON array with one object per profile, every column by name, the value of
// "pass" shown as "***" when it is not empty.
std::string ProfilesJson(TProfileStore& profiles);

}  // namespace varkelo::cli
