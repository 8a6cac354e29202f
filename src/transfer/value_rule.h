// The text the run sends for one field of the current record: the field's
// text form, "0" for an ftInteger field without a value, character and memo
// text converted from the table's code page to UTF-8. Backslashes are kept;
// the literal is made safe by the dialect's quoting (sql/sql_dialect.h).
#pragma once

#include <cstdint>
#include <string>

#include "data/field.h"
#include "transfer/table_text.h"

namespace varkelo {

// Kinds whose text is in the table's code page; every other kind's text is
// sent as it is and must already be UTF-8.
bool IsCodePageText(TFieldType type);

enum TValueProblem { vpNone, vpZeroByte, vpNotRepresentable };

// Replaces `out` by the field's text; on a problem `out` is unspecified.
TValueProblem FieldValueText(const TField& field, TTableText& tableText, std::string& out);

// The error text for a problem, naming the record and the field.
std::string ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                                int codePage);

}  // namespace varkelo
