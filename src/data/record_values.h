// The values of a source table's current record, field by field, in one
// form (the wizard's text forms or the typed forms), for readers of many
// records: the copy run, the verification, the record export. A table file
// reads them straight from its record images (dbf/record_values.h); any
// other dataset through its field objects, below. Both give each value the
// form its kind's row says (data/kinds/field_kind_traits.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/kinds/value_text.h"

namespace varkelo {

class TRecordValues {
 public:
  virtual ~TRecordValues() = default;

  // The source's current record becomes the one read: once a record,
  // before its values.
  virtual void Fetch() = 0;
  // Field `index` (from 0) of that record; the text stays valid until the
  // next call.
  virtual TValueText Value(std::size_t index) = 0;
};

// Through the field objects (TField::FormText).
class TFieldValues final : public TRecordValues {
 public:
  TFieldValues(const TDataSet& source, TValueForm form);

  void Fetch() override {}
  TValueText Value(std::size_t index) override;

 private:
  std::vector<const TField*> FFields;
  const TValueForm FForm;
  std::string FScratch;
};

}  // namespace varkelo
