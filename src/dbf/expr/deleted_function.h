// DELETED(): whether the record is flagged deleted. It is the one function
// that reads the record itself rather than its arguments, so it is not a
// shared word: each table parser owns one, pointed at the deletion flag of
// the record it evaluates.
#pragma once

#include <cstdint>

#include "dbf/expr/expr_core.h"

namespace varkelo {

class TDeletedFunction : public TFunction {
 public:
  // `flag` is the deletion flag byte of the record being evaluated.
  explicit TDeletedFunction(const std::uint8_t* flag);
  bool ReadsRecord() const override { return true; }
  bool Deleted() const { return *FFlag == '*'; }

 private:
  const std::uint8_t* FFlag;
};

}  // namespace varkelo
