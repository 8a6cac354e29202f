// The families' registration, and the look-ups over them.
#include "sql/families/family_registry.h"

#include <algorithm>
#include <array>

namespace varkelo {

// Each family's file defines its function; a new family adds its line here.
const TServerFamily& PostgreSqlFamily();
const TServerFamily& MsSqlFamily();
const TServerFamily& SqliteFamily();
const TServerFamily& MariaDbFamily();

std::span<const TServerFamily* const> ServerFamilies() {
  static const std::array kFamilies = {&PostgreSqlFamily(), &MsSqlFamily(), &MariaDbFamily(),
                                       &SqliteFamily()};
  return kFamilies;
}

const TServerFamily* ServerFamilyOf(std::string_view kindName) {
  for (const TServerFamily* family : ServerFamilies()) {
    const std::span<const std::string_view> names = family->KindNames();
    if (std::find(names.begin(), names.end(), kindName) != names.end()) return family;
  }
  return nullptr;
}

std::vector<std::string_view> ServerKindNames() {
  std::vector<std::string_view> names;
  for (const TServerFamily* family : ServerFamilies())
    names.insert(names.end(), family->KindNames().begin(), family->KindNames().end());
  std::sort(names.begin(), names.end());
  return names;
}

std::string UnknownServerKindMessage(std::string_view kindName) {
  std::string allowed;
  for (const std::string_view name : ServerKindNames()) {
    if (!allowed.empty()) allowed += ", ";
    allowed += name;
  }
  return "Tipo di server sconosciuto: \"" + std::string(kindName) + "\" (ammessi: " + allowed +
         ").";
}

std::string FamilyNamesWhere(const std::function<bool(const TServerFamily&)>& can) {
  std::string names;
  for (const TServerFamily* family : ServerFamilies()) {
    if (!can(*family)) continue;
    if (!names.empty()) names += ", ";
    names += family->Name();
  }
  return names;
}

}  // namespace varkelo
