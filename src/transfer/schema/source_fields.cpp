#include "transfer/schema/source_fields.h"

#include "codepage/code_page.h"

namespace varkelo {

std::vector<TSourceField> SourceFields(const TDataSet& source) {
  std::vector<TSourceField> fields;
  fields.reserve(static_cast<std::size_t>(source.FieldCount()));
  for (const auto& field : source.Fields())
    fields.push_back({field->FieldName(), field->DataType(), field->Size(), field->Digits()});
  return fields;
}

std::vector<TSourceField> SourceFields(const TDataSet& source, int codePage) {
  std::vector<TSourceField> fields = SourceFields(source);
  TCodePageConverter converter(codePage, umStop);
  for (auto& field : fields) {
    std::string utf8;
    if (converter.AppendUtf8(field.Name, utf8)) field.Name = std::move(utf8);
  }
  return fields;
}

}  // namespace varkelo
