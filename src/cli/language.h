// The language varkelo-cli speaks: Italian when the first of LC_ALL,
// LC_MESSAGES and LANG that is set starts with "it", English otherwise,
// chosen here rather than through the C library, so that it holds whether or
// not that locale is installed. A language is two catalogues: the engine's
// messages and the command line's own texts.
#pragma once

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_text.h"
#include "transfer/messages/message_catalogue.h"

namespace varkelo::cli {

class TCliTexts {
 public:
  constexpr explicit TCliTexts(std::span<const TCatalogueEntry<TCliText>> entries)
      : FEntries(entries) {}
  std::string_view Text(TCliText id) const { return FEntries[id].Text; }

 private:
  std::span<const TCatalogueEntry<TCliText>> FEntries;
};

const TCliTexts& EnglishTexts();
const TCliTexts& ItalianTexts();

class TLanguage {
 public:
  TLanguage(const TMessageCatalogue& messages, const TCliTexts& texts)
      : FMessages(messages), FTexts(texts) {}

  const TMessageCatalogue& Messages() const { return FMessages; }
  // One of the command line's texts, with its arguments.
  std::string Text(TCliText id, const std::vector<std::string>& args = {}) const {
    return FillArguments(FTexts.Text(id), args);
  }
  // One of the engine's messages.
  std::string Text(const TMessage& message) const { return FMessages.Render(message); }
  // What a failure says: the engine's message in this language, any other's
  // own text (the reader's and the servers' are the same in every language).
  std::string ErrorText(const std::exception& error) const;

 private:
  const TMessageCatalogue& FMessages;
  const TCliTexts& FTexts;
};

// The user's language, from the environment.
TLanguage UserLanguage();

}  // namespace varkelo::cli
