// Pairing descriptor names with a container's long names and looking either up.
#include "dbf/container/container_name_map.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "dbf/fields/field_def.h"

namespace varkelo {
namespace {

// The position of the name in the list, in any letter case.
std::optional<std::size_t> PositionOf(const std::vector<std::string>& names,
                                      std::string_view name) {
  // The first match wins, so of two names that differ only in case, the earlier one is found.
  const auto it = std::find_if(names.begin(), names.end(), [name](const std::string& n) {
    return EqualIgnoringAsciiCase(n, name);
  });
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

std::vector<std::string> DescriptorFieldNames(const TDbfFieldDefs& defs) {
  std::vector<std::string> names;
  for (int i = 0; i < defs.Count(); ++i)
    if (!defs[i].IsSystemField()) names.push_back(defs[i].FieldName());
  return names;
}

TContainerNameMap::TContainerNameMap(const TContainerTable& table,
                                     std::vector<std::string> descriptorNames)
    : FDescriptorNames(std::move(descriptorNames)) {
  // When the counts disagree, FLongNames stays empty, which the lookups below treat as unpaired.
  if (table.FieldCountProblem(static_cast<int>(FDescriptorNames.size()))) return;
  for (std::size_t i = 0; i < FDescriptorNames.size(); ++i) {
    const std::string& longName = table.Fields[i].Name;
    // A field the container leaves unnamed keeps its descriptor name.
    FLongNames.push_back(longName.empty() ? FDescriptorNames[i] : longName);
  }
}

std::string TContainerNameMap::LongName(std::string_view descriptorName) const {
  const std::optional<std::size_t> at = PositionOf(FDescriptorNames, descriptorName);
  // An unknown name, or a map that is unpaired, returns the name exactly as the caller spelled it.
  if (!at || FLongNames.empty()) return std::string(descriptorName);
  return FLongNames[*at];
}

std::optional<std::string> TContainerNameMap::DescriptorName(std::string_view name) const {
  // Long names are tried first, so a long name that equals another field's descriptor name
  // resolves to its own field.
  if (const std::optional<std::size_t> at = PositionOf(FLongNames, name))
    return FDescriptorNames[*at];
  // The descriptor name is returned as the file spells it, not as asked: contact_ty gives
  // CONTACT_TY.
  if (const std::optional<std::size_t> at = PositionOf(FDescriptorNames, name))
    return FDescriptorNames[*at];
  return std::nullopt;
}

}  // namespace varkelo
