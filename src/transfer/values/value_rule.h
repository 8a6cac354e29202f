// What the run sends for each value, before a syntax spells it: the
// wizard's text form ("0" for an ftInteger field without a value) or the
// typed form with absent values as none; text in UTF-8, converted from the
// table's code page for the kinds whose text is in it and refused where it
// is no character there; other text refused unless it is UTF-8 already; a
// zero byte in a memo's text refused, as it would cut the statement.
// Backslashes are kept; the syntax makes the text safe (COPY escapes, the
// dialect's quoting).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "transfer/messages/message.h"
#include "transfer/values/table_text.h"
#include "transfer/values/value_writer.h"

namespace varkelo {

// The conversion of a source's text from its code page. A code page that
// cannot be converted is refused (ETransferError) only when there is text to
// convert: records with character or memo fields. Without, text is never
// met, and UTF-8 stands in.
std::unique_ptr<TTableText> OpenTableText(const TDataSet& source, int codePage);

class TRunValueRule {
 public:
  TRunValueRule(const TDataSet& source, TTableText& tableText);

  // Makes `value` of field `index` what the run sends: its text in UTF-8
  // (held here until the next call), "0" for an empty ftInteger text.
  TValueProblem Apply(std::size_t index, TValueText& value) {
    return value.Kind == ckText ? ApplyToText(index, value) : vpNone;
  }

 private:
  struct TFieldRule {
    bool CodePageText;
    // Memo text may hold a zero byte; the other kinds' text ends before one.
    bool MayHoldZero;
    // The wizard's text of an ftInteger without a value is "0".
    bool ZeroWhenEmpty;
  };

  TValueProblem ApplyToText(std::size_t index, TValueText& value);

  std::vector<TFieldRule> FRules;
  TTableText& FTableText;
  std::string FUtf8;
};

// The message for a problem, naming the record and the field.
TMessage ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                             int codePage);

}  // namespace varkelo
