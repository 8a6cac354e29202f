// The FoxPro functions that real index keys use beyond dBase's: ALLTRIM,
// LTRIM, RTRIM (and TRIM), PADL, PADR, LEFT, RIGHT, VAL, DTOC and TTOC in
// their sortable form 1, IIF and BINTOC. Each is an operation of the
// expression compiler: it reads its argument buffers and writes its value.
#pragma once

#include "dbf/expr/expr_core.h"

namespace varkelo {

// Blanks (spaces) dropped at both ends, at the start, at the end.
void FuncAllTrim(TExpressionRec& rec);
void FuncLTrim(TExpressionRec& rec);
void FuncRTrim(TExpressionRec& rec);
// PADL(text, width [, filler]): exactly width characters (kMaxTextWidth at
// most), the text cut to its first width characters or filled on the left
// (PADL) or right (PADR) with the filler's first character, a blank by default.
void FuncPadLeft(TExpressionRec& rec);
void FuncPadRight(TExpressionRec& rec);
// LEFT(text, n), RIGHT(text, n): the first or last n characters, all when
// the text is shorter, none when n is not above 0.
void FuncLeft(TExpressionRec& rec);
void FuncRight(TExpressionRec& rec);
// VAL(text): the number the text starts with after leading blanks (sign,
// digits, decimal point, exponent), whatever the locale; 0 when none.
void FuncVal(TExpressionRec& rec);
// DTOC(date, 1) "yyyymmdd" and TTOC(date-time, 1) "yyyymmddhhmmss", the forms
// that sort as the values do.
void FuncDtocSortable(TExpressionRec& rec);
void FuncTtocSortable(TExpressionRec& rec);
// IIF(condition, a, b): a when the condition holds, else b; both are evaluated.
void FuncIifText(TExpressionRec& rec);
void FuncIifInteger(TExpressionRec& rec);
void FuncIifLargeInt(TExpressionRec& rec);
void FuncIifFloat(TExpressionRec& rec);
void FuncIifDateTime(TExpressionRec& rec);
void FuncIifBoolean(TExpressionRec& rec);
// BINTOC(number [, size]): the number as 1, 2, 4 (the default) or 8 bytes,
// big-endian with the sign bit inverted, so the bytes sort as the numbers do;
// any other size is taken as 4.
void FuncBinToC(TExpressionRec& rec);

}  // namespace varkelo
