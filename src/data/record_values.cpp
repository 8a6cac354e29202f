// Reading a record's values through its field objects.
#include "data/record_values.h"

namespace varkelo {

TFieldValues::TFieldValues(const TDataSet& source, TValueForm form) : FForm(form) {
  for (const auto& field : source.Fields()) FFields.push_back(field.get());
}

TValueText TFieldValues::Value(std::size_t index) {
  return FFields[index]->FormText(FForm, FScratch);
}

}  // namespace varkelo
