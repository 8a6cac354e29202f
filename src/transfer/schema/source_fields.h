// The source table's field list as the script builder and the run see it:
// name, kind and size of each field, in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"

namespace varkelo {

struct TSourceField {
  TSourceField() = default;
  TSourceField(std::string name, TFieldType dataType, std::int32_t size = 0,
               std::optional<TDecimalDigits> digits = std::nullopt)
      : Name(std::move(name)), DataType(dataType), Size(size), Digits(digits) {}

  std::string Name;
  TFieldType DataType = ftUnknown;
  // The field's length for ftString, ftBytes and ftVarBytes, 0 for the others.
  std::int32_t Size = 0;
  // How the table keeps a number field, when as decimal digits.
  std::optional<TDecimalDigits> Digits;
};

// The fields of an open dataset.
std::vector<TSourceField> SourceFields(const TDataSet& source);
// The same with the names in UTF-8, converted from the table's code page; a
// name that is no text of it stays as it is (and the field-name check
// refuses it).
std::vector<TSourceField> SourceFields(const TDataSet& source, int codePage);

}  // namespace varkelo
