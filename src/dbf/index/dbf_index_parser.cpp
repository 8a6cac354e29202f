/*
 * Sets up a compiled index key: chooses how character fields are read, measures the key, and
 * refuses one that is too long.
 */
#include "dbf/index/dbf_index_parser.h"

#include <vector>

#include "base/exceptions.h"
#include "data/kinds/messages.h"
#include "dbf/expr/expr_words.h"
#include "dbf/expr/table_field_access.h"
#include "dbf/fields/field_def.h"

namespace varkelo {

namespace {

// A record as a new one starts: deletion flag and every field blank. Keys of
// unknown length are measured on it.
std::vector<std::uint8_t> BlankRecord(const TTableFieldAccess& table) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(table.RecordLength(), 0)),
                                   ' ');
}

}  // namespace

void TDbfIndexParser::ValidateExpression(std::string_view text) {
  bool sensitive = false;
  // A single locale-sensitive operation anywhere in the expression is enough for ANSI reading.
  if (IsExpression())
    for (const TExprFunc func : Operations())
      if (IsLocaleSensitiveOperation(func)) sensitive = true;
  SetStringFieldMode(sensitive ? smAnsi : smRaw);
  std::int32_t length = GetResultLen();
  // For -1 the key is evaluated on a record of blanks. The length is then the text's size for
  // strings and 8 for any other result.
  if (length == -1) {
    const std::vector<std::uint8_t> blank = BlankRecord(Table());
    ExtractFromBuffer(blank);
    length = GetResultType() == etString ? static_cast<std::int32_t>(ResultText().size()) : 8;
  }
  if (length > FMaxKeyLength)
    throw EDbfError(FormatMessage(kIndexResultTooLong,
                                  {text, std::to_string(FMaxKeyLength), std::to_string(length)}));
  // Kept only when the key fits.
  FKeyLength = length;
}

}  // namespace varkelo
