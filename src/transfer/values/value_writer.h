// The one way a record's values become what a destination receives: each
// field of the source table's current record read in one form (the
// wizard's text forms or the typed forms, data/record_values.h) and handed
// in field order to the destination's syntax, which only spells it: COPY
// text (copy_row.h), SQL literals (literal_row.h), JSON or CSV
// (export/record_export.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "data/source_table.h"

namespace varkelo {

enum TValueProblem { vpNone, vpZeroByte, vpNotRepresentable };

// A value that cannot be sent, and the index of its field.
struct TValueFailure {
  TValueProblem Problem;
  std::size_t Field;
};

class TValueSyntax {
 public:
  virtual ~TValueSyntax() = default;
  // Spells the value of field `index`; a problem ends the record there.
  virtual TValueProblem Put(std::size_t index, const TValueText& value) = 0;
};

class TValueWriter {
 public:
  TValueWriter(TSourceTable& source, TValueForm form);

  // The current record's values handed to `syntax`; the first that cannot
  // be sent stops it, and is told.
  std::optional<TValueFailure> Write(TValueSyntax& syntax);

 private:
  const std::unique_ptr<TRecordValues> FValues;
  const std::size_t FFieldCount;
};

}  // namespace varkelo
