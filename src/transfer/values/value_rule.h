// The text the run sends for one field of the current record: the field's
// text form, "0" for an ftInteger field without a value, character and memo
// text converted from the table's code page to UTF-8. Backslashes are kept;
// the literal is made safe by the server family's quoting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/dataset.h"
#include "data/field.h"
#include "transfer/messages/message.h"
#include "transfer/values/table_text.h"

namespace varkelo {

// The conversion of a source's text from its code page. A code page that
// cannot be converted is refused (ETransferError) only when there is text to
// convert: records with character or memo fields. Without, text is never
// met, and UTF-8 stands in.
std::unique_ptr<TTableText> OpenTableText(const TDataSet& source, int codePage);

enum TValueProblem { vpNone, vpZeroByte, vpNotRepresentable };

// Replaces `out` by the field's text; on a problem `out` is unspecified.
TValueProblem FieldValueText(const TField& field, TTableText& tableText, std::string& out);

// What the run sends for a field of the current record.
struct TFieldValue {
  TValueProblem Problem = vpNone;
  // No value: NULL (typed destination only).
  bool Absent = false;
  // Bytes of a binary kind, which go as the server's binary form.
  bool Binary = false;
};

// Replaces `out` by the field's value: the text form of the wizard (binary
// kinds as their bytes), or, typed, the canonical form with absent values
// as none.
TFieldValue ReadFieldValue(const TField& field, bool typed, TTableText& tableText,
                           std::string& out);

// The message for a problem, naming the record and the field.
TMessage ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                             int codePage);

}  // namespace varkelo
