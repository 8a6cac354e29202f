// The engine's messages as the window shows them: their built-in Italian texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transfer/messages/message_catalogue.h"

namespace varkelo::test {

inline std::string Italian(const TMessage& message) {
  return ItalianMessages().Render(message);
}

inline std::string Italian(const std::optional<TMessage>& message) {
  return message ? Italian(*message) : std::string();
}

inline std::vector<std::string> Italian(const std::vector<TMessage>& messages) {
  return ItalianMessages().Render(messages);
}

}  // namespace varkelo::test
