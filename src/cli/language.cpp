#include "cli/language.h"

#include <cstdlib>

#include "transfer/values/transfer_error.h"

namespace varkelo::cli {

namespace {

// The variable that sets the language of messages, as POSIX orders them.
std::string_view MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::string TLanguage::ErrorText(const std::exception& error) const {
  return Text(MessageOf(error));
}

TLanguage UserLanguage() {
  if (MessagesLocale().starts_with("it")) return {ItalianMessages(), ItalianTexts()};
  return {EnglishMessages(), EnglishTexts()};
}

}  // namespace varkelo::cli
