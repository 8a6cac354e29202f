// Reading a record's values through its field objects.
#include "data/record_values.h"

namespace varkelo {

TFieldValues::TFieldValues(const TDataSet& source, TValueForm form) : FForm(form) {
  for (const auto& field : source.Fields()) FFields.push_back(field.get());
  FValues.resize(FFields.size());
  FScratch.resize(FFields.size());
}

std::span<const TValueText> TFieldValues::Read() {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    FValues[i] = FFields[i]->FormText(FForm, FScratch[i]);
  return FValues;
}

}  // namespace varkelo
