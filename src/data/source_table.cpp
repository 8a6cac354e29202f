// What a source table offers by default.
#include "data/source_table.h"

#include "base/exceptions.h"

namespace varkelo {

std::vector<std::string> TSourceTable::DescriptorNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FieldDefs().Count(); ++i) names.push_back(FieldDefs()[i].Name());
  return names;
}

void TSourceTable::AddIndexFile(const std::string& path) {
  throw EDatabaseError("The table keeps no index files: \"" + path + "\".");
}

void TSourceTable::SetOrder(const std::string& name) {
  if (!name.empty()) throw EDatabaseError("The table has no index order: \"" + name + "\".");
}

}  // namespace varkelo
