// The server families, found by a profile's server kind name. A new family
// is its file in this folder and one line in family_registry.cpp.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/families/server_family.h"

namespace varkelo {

// Every family, in the order of registration.
std::span<const TServerFamily* const> ServerFamilies();

// The family of a server kind name, compared exactly; none for a name no
// family has.
const TServerFamily* ServerFamilyOf(std::string_view kindName);

// Every family's kind names, in alphabetical order.
std::vector<std::string_view> ServerKindNames();

// The one message for a server kind name that no family has, wherever it is
// met: connecting, building the script, starting a run.
std::string UnknownServerKindMessage(std::string_view kindName);

// The names of the families that can do something, joined by ", " in the
// order of registration: for a message that says which can.
std::string FamilyNamesWhere(const std::function<bool(const TServerFamily&)>& can);

}  // namespace varkelo
