// The words every table parser knows: brackets and comma, arithmetic and
// the signs before a number, comparisons, logic, the functions STR, DTOS,
// SUBSTR, UPPERCASE and LOWERCASE, and the FoxPro functions of real keys, in
// seven shared lists that are built once and never change. A parser's word
// list is the general list, one of the two string-ordering lists (with or
// without regard to case) and one of the four string "=" lists (exact or
// pattern, with or without regard to case).
#pragma once

#include "dbf/expr/expr_core.h"

namespace varkelo {

const TExpressList& DbfWordsGeneralList();
const TExpressList& DbfWordsInsensGeneralList();
const TExpressList& DbfWordsSensGeneralList();
const TExpressList& DbfWordsInsensNoPartialList();
const TExpressList& DbfWordsSensNoPartialList();
const TExpressList& DbfWordsInsensPartialList();
const TExpressList& DbfWordsSensPartialList();

// Whether an operation reads texts in a way that depends on their letters
// beyond their bytes' order: upper- or lower-casing, comparisons without
// regard to case, the pattern "=", and the case-respecting ordering
// comparisons.
bool IsLocaleSensitiveOperation(TExprFunc func);

}  // namespace varkelo
