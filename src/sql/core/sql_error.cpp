// Message clean-up shared by the drivers.
#include "sql/core/sql_error.h"

namespace varkelo {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// Shorter secrets would mask ordinary words; the client libraries never echo
// a password anyway, so the mask is only a second line of defence.
constexpr std::size_t kShortestMaskedSecret = 4;

}  // namespace

std::string CleanMessage(std::string_view message, std::string_view secret) {
  const auto first = message.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "Unknown database error";
  const auto last = message.find_last_not_of(kBlanks);
  std::string text(message.substr(first, last - first + 1));
  if (secret.size() >= kShortestMaskedSecret) {
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace varkelo
