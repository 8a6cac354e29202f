// The two names of each field of a container's table: the table file's
// descriptor name (ten characters at most: CONTACT_TY) and the container's
// long one (contact_type_id). Destination columns take the long names; key
// expressions and relations, written with the long names, are resolved back
// to the descriptor names through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/container/database_container.h"

namespace varkelo {

class TDbfFieldDefs;

// The names of a table file's fields as a container lists them: system
// fields (the null flags) are left out.
std::vector<std::string> DescriptorFieldNames(const TDbfFieldDefs& defs);

class TContainerNameMap {
 public:
  // Pairs the descriptor names (DescriptorFieldNames) with the table's long
  // names in field order. When their counts differ (FieldCountProblem) the
  // container does not describe this file and nothing is paired.
  TContainerNameMap(const TContainerTable& table, std::vector<std::string> descriptorNames);

  // The long name of a descriptor name (in any letter case); the name itself
  // when it has none.
  std::string LongName(std::string_view descriptorName) const;
  // The descriptor name a name stands for: a long name's descriptor name, or
  // a descriptor name itself, long names first, in any letter case. Empty
  // when the table has no field of that name.
  std::optional<std::string> DescriptorName(std::string_view name) const;

 private:
  std::vector<std::string> FDescriptorNames;
  // Parallel to FDescriptorNames when paired, else empty.
  std::vector<std::string> FLongNames;
};

}  // namespace varkelo
