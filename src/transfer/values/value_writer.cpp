// Handing a record's values to a syntax.
#include "transfer/values/value_writer.h"

namespace varkelo {

TValueWriter::TValueWriter(TSourceTable& source, TValueForm form)
    : FValues(source.NewRecordValues(form)),
      FFieldCount(static_cast<std::size_t>(source.FieldCount())) {}

std::optional<TValueFailure> TValueWriter::Write(TValueSyntax& syntax) {
  FValues->Fetch();
  for (std::size_t i = 0; i < FFieldCount; ++i)
    if (const TValueProblem problem = syntax.Put(i, FValues->Value(i)); problem != vpNone)
      return TValueFailure{problem, i};
  return std::nullopt;
}

}  // namespace varkelo
