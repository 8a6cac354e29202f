#include "transfer/source_fields.h"

namespace varkelo {

std::vector<TSourceField> SourceFields(const TDataSet& source) {
  std::vector<TSourceField> fields;
  fields.reserve(static_cast<std::size_t>(source.FieldCount()));
  for (const auto& field : source.Fields())
    fields.push_back({field->FieldName(), field->DataType(), field->Size()});
  return fields;
}

}  // namespace varkelo
