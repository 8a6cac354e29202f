// The values of a source table's current record, in one form (the wizard's
// text forms or the typed forms), for readers of many records: the copy
// run, the verification, the record export. A table file reads them
// straight from its record images (dbf/record_values.h); any other dataset
// through its field objects, below. Both give each value the form its
// kind's row says (data/kinds/field_kind_traits.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/kinds/value_text.h"

namespace varkelo {

class TRecordValues {
 public:
  virtual ~TRecordValues() = default;

  // The source's current record's values in field order; the texts stay
  // valid until the next call.
  virtual std::span<const TValueText> Read() = 0;
};

// Through the field objects (TField::FormText).
class TFieldValues final : public TRecordValues {
 public:
  TFieldValues(const TDataSet& source, TValueForm form);

  std::span<const TValueText> Read() override;

 private:
  std::vector<const TField*> FFields;
  const TValueForm FForm;
  std::vector<TValueText> FValues;
  // One per field, as the values of a record are read together.
  std::vector<std::string> FScratch;
};

}  // namespace varkelo
