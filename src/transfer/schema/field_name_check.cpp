#include "transfer/schema/field_name_check.h"

#include <algorithm>

#include "codepage/code_page.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// The longest identifier every server family keeps whole, in bytes.
constexpr std::size_t kLongestName = 63;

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
  return !name.empty() && name.size() <= kLongestName &&
         name.find('\0') == std::string_view::npos && IsValidUtf8(name);
}

std::optional<std::string> FindInvalidFieldName(const std::vector<TSourceField>& fields) {
  for (const auto& field : fields)
    if (!IsValidFieldName(field.Name)) return field.Name;
  return std::nullopt;
}

TMessage InvalidFieldNameMessage(std::string_view name) {
  return {miInvalidFieldName, {Printable(name)}};
}

void CheckFieldNames(const std::vector<TSourceField>& fields) {
  if (const auto name = FindInvalidFieldName(fields))
    throw ETransferError(InvalidFieldNameMessage(*name));
}

}  // namespace varkelo
