// The one way a record's values become what a destination receives: the
// source table's current record read in one form (the wizard's text forms
// or the typed forms, data/record_values.h) and its values handed in field
// order to the destination's syntax, which only spells them: COPY text
// (copy_row.h), SQL literals (literal_row.h), JSON or CSV
// (export/record_export.h). The writer calls the syntax directly, once a
// value, on the hot path of every run.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "data/source_table.h"

namespace varkelo {

enum TValueProblem { vpNone, vpZeroByte, vpNotRepresentable };

// A value that cannot be sent, and the index of its field.
struct TValueFailure {
  TValueProblem Problem;
  std::size_t Field;
};

class TValueWriter {
 public:
  TValueWriter(TSourceTable& source, TValueForm form) : FValues(source.NewRecordValues(form)) {}

  // The current record's values handed to `syntax`, whose
  // `TValueProblem Put(std::size_t index, TValueText value)` spells the
  // value of field `index` (the writer may be its friend); the first that
  // cannot be sent stops it, and is told.
  template <typename TSyntax>
  std::optional<TValueFailure> Write(TSyntax& syntax) {
    const std::span<const TValueText> values = FValues->Read();
    for (std::size_t i = 0; i < values.size(); ++i)
      if (const TValueProblem problem = syntax.Put(i, values[i]); problem != vpNone)
        return TValueFailure{problem, i};
    return std::nullopt;
  }

 private:
  const std::unique_ptr<TRecordValues> FValues;
};

}  // namespace varkelo
