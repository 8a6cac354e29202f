/*
 * Evaluates DELETED() by reading the flag byte through the node's own word and writing one boolean
 * byte: 1 when flagged, else 0.
 */
#include "dbf/expr/deleted_function.h"

namespace varkelo {

namespace {

void FuncDeleted(TExpressionRec& rec) {
  const bool deleted = static_cast<const TDeletedFunction*>(rec.ExprWord)->Deleted();
  rec.Res->Put(static_cast<std::uint8_t>(deleted ? 1 : 0));
}

}  // namespace

TDeletedFunction::TDeletedFunction(const std::uint8_t* flag)
    : TFunction("DELETED", "", "", 0, etBoolean, FuncDeleted), FFlag(flag) {}

}  // namespace varkelo
