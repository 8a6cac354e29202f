// What a source table offers by default.
#include "data/source_table.h"

namespace varkelo {

std::vector<std::string> TSourceTable::DescriptorNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FieldDefs().Count(); ++i) names.push_back(FieldDefs()[i].Name());
  return names;
}

}  // namespace varkelo
