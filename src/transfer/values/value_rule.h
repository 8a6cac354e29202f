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
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "transfer/values/table_text.h"
#include "transfer/values/value_writer.h"

namespace varkelo {

// The conversion of a source's text from its code page. A code page that
// cannot be converted is refused (ETransferError) only when there is text to
// convert: records with character or memo fields. Without, text is never
// met, and UTF-8 stands in.
std::unique_ptr<TTableText> OpenTableText(const TDataSet& source, int codePage);

// The run's syntaxes: the rule above, then their own spelling.
class TRunValueSyntax : public TValueSyntax {
 public:
  TRunValueSyntax(const TDataSet& source, TTableText& tableText);

  TValueProblem Put(std::size_t index, const TValueText& value) final;

 protected:
  // No value (typed only).
  virtual void PutNull(std::size_t index) = 0;
  // UTF-8 text; a zero byte, which only a memo's text may hold and the rule
  // refuses there, is a problem for the syntax to tell.
  virtual TValueProblem PutText(std::size_t index, std::string_view utf8) = 0;
  // Numbers, dates and logicals: digits, signs, separators and letters.
  virtual void PutBare(std::size_t index, std::string_view text) = 0;
  // Bytes of a binary kind, which go as the server's binary form.
  virtual void PutBytes(std::size_t index, std::string_view bytes) = 0;

 private:
  struct TFieldRule {
    bool CodePageText;
    // Memo text may hold a zero byte; the other kinds' text ends before one.
    bool MayHoldZero;
    // The wizard's text of an ftInteger without a value is "0".
    bool ZeroWhenEmpty;
  };

  TValueProblem PutTextValue(std::size_t index, std::string_view text);

  std::vector<TFieldRule> FRules;
  TTableText& FTableText;
  std::string FUtf8;
};

// The error text for a problem, naming the record and the field.
std::string ValueProblemMessage(TValueProblem problem, const TField& field, std::int64_t record,
                                int codePage);

}  // namespace varkelo
