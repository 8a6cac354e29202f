/*
 * Helpers shared by the formats' tag keys.
 */
#include "dbf/index/tag_key_parts.h"

#include <charconv>

namespace varkelo {

bool ForClauseHolds(TDbfParser* forClause, std::span<const std::uint8_t> record) {
  if (forClause == nullptr) return true;
  const char* value = forClause->ExtractFromBuffer(record);
  // A clause counts as holding when its result is non-null and does not start with a zero byte.
  return value != nullptr && *value != 0;
}

std::string CharacterKeyText(std::string key) {
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::string NumberKeyText(double number) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  // Returns an empty string when the value does not convert.
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace varkelo
