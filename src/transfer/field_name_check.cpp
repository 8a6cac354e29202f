#include "transfer/field_name_check.h"

#include <algorithm>

#include "transfer/transfer_error.h"

namespace varkelo {

namespace {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  return shown;
}

}  // namespace

bool IsValidFieldName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

std::optional<std::string> FindInvalidFieldName(const std::vector<TSourceField>& fields) {
  for (const auto& field : fields)
    if (!IsValidFieldName(field.Name)) return field.Name;
  return std::nullopt;
}

std::string InvalidFieldNameMessage(std::string_view name) {
  return "Il nome del campo \"" + Printable(name) +
         "\" non è valido: sono ammessi solo lettere, cifre e il carattere di sottolineatura.";
}

void CheckFieldNames(const std::vector<TSourceField>& fields) {
  if (const auto name = FindInvalidFieldName(fields))
    throw ETransferError(InvalidFieldNameMessage(*name));
}

}  // namespace varkelo
