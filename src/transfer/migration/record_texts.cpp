// A record's values in the forms the server gives them back.
#include "transfer/migration/record_texts.h"

#include "transfer/values/transfer_error.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

// Keeps pointers to the table's fields in their order, so the table must outlive this object.
TRecordTexts::TRecordTexts(TDbfTable& table, bool typed, bool includeDeleted)
    : FTable(table),
      FTyped(typed),
      FIncludeDeleted(includeDeleted),
      FText(OpenTableText(table, table.CodePage())) {
  for (const auto& field : table.Fields()) FFields.push_back(field.get());
}

std::optional<std::string_view> TRecordTexts::Text(std::size_t i) {
  // The deletion flag is given as bare true or false, with no quotes, unlike the hash's row text.
  if (i == FFields.size()) return FTable.IsDeleted() ? "true" : "false";
  const TField& field = *FFields[i];
  const TFieldValue value = ReadFieldValue(field, FTyped, *FText, FValue);
  if (value.Problem != vpNone)
    throw ETransferError(
        ValueProblemMessage(value.Problem, field, FTable.RecNo(), FText->CodePage()));
  if (value.Absent) return std::nullopt;
  // Text values are returned as read, without any quoting.
  if (!value.Binary) return FValue;
  static constexpr char kDigits[] = "0123456789abcdef";
  FHex.clear();
  for (const char c : FValue) {
    const auto byte = static_cast<unsigned char>(c);
    FHex += kDigits[byte >> 4];
    FHex += kDigits[byte & 0x0F];
  }
  return FHex;
}

}  // namespace varkelo
